        .org 0x8000
        .include "self.s"
        .include "ping.s"
        .include "folder.s"
