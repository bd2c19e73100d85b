        .include "defs.s"
        .org    base
start:  mov     (buf+2)*3 & 0xff,d0
        mov     'A' | 0x20,d1
        movbu   (d1,a0),d2
        mov     d1,(8:16,a0)
        mov     0x123456,a2
        jsr     (a1)
        and     0xfff0,psw
        bne     start
        .align  4
buf:    .byte   1, -2, 0xff
        .half   0x1234
        .word24 start - .
        .ascii  "tab\there\x41"
        .asciz  "end"
        .space  3, 0xee
        .equ    after, . + size
