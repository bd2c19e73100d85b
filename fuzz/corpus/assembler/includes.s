        .org 0x4000
        .include "sub/nested.s"
        .include "code.s"
        .include "crlf.s"
        .include "empty.s"
        .include "missing.s"
