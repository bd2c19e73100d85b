; Strings: the library's string routines (0x301-0x30A) as programs call them, through the
; table whose address is at 0x23C. Each result goes to its own 16-byte slot from 0x9000 (after
; filling the slots with 0xEE, so that a missing NUL or a byte too many shows); the lengths and
; comparisons go to 0x90A0. The title bar shows an upper-case copy.

        .include "include/taviko.inc"
        .org    0x8000
        .equ    out, 0x9000
        .equ    numbers, 0x90A0

start:  mov     out,a0                  ; 0xEE everywhere
        mov     0xA0,d1
        mov     0xEE,d0
fill:   movb    d0,(0,a0)
        add     1,a0
        add     -1,d1
        bne     fill

        mov     out,a0                  ; 0x301 upper-case copy, without the NUL
        mov     hello,d0
        mov     TAV_STR_UPPER_COPY,d2
        jsr     sys
        mov     out+0x10,a0             ; 0x305 copy
        mov     hello,d0
        mov     TAV_STR_COPY,d2
        jsr     sys
        mov     out+0x10,a0             ; 0x303 append
        mov     world,d0
        mov     TAV_STR_CAT,d2
        jsr     sys
        mov     out+0x20,a0             ; 0x306 copy, append
        mov     hello,d0
        mov     comma,d1
        mov     TAV_STR_COPY_CAT,d2
        jsr     sys
        mov     out+0x20,a0             ; 0x304 append two
        mov     space,d0
        mov     world,d1
        mov     TAV_STR_CAT2,d2
        jsr     sys
        add     -16,a3                  ; 0x307 and 0x308 take a fourth argument at a3 + 16:
        mov     world,a0                ; sys's a3, 4 below this one for its return address
        mov     a0,(12,a3)
        mov     out+0x30,a0             ; 0x307 copy, append two
        mov     hello,d0
        mov     space,d1
        mov     TAV_STR_COPY_CAT2,d2
        jsr     sys
        mov     out+0x40,a0             ; 0x308 copy two
        mov     hello,d0
        mov     out+0x50,d1
        mov     TAV_STR_COPY2,d2
        jsr     sys
        add     16,a3
        mov     out+0x60,a0             ; 0x309 at most 3 of "abcdef", then a NUL
        mov     3,d0
        mov     six,d1
        mov     TAV_STR_NCOPY,d2
        jsr     sys
        mov     out+0x70,a0             ; 0x309 at most 6 of "ab": padded with NULs
        mov     6,d0
        mov     two,d1
        mov     TAV_STR_NCOPY,d2
        jsr     sys
        mov     six,a0                  ; 0x30A length
        mov     TAV_STR_LENGTH,d2
        jsr     sys
        mov     d0,(numbers)
        mov     hello,a0                ; 0x302 "hello" and "HELP" in 3 characters: equal
        mov     help,d1
        mov     3,d0
        mov     TAV_STR_NCASECMP,d2
        jsr     sys
        mov     d0,(numbers+2)
        mov     hello,a0                ; in 4: 'L' - 'P'
        mov     help,d1
        mov     4,d0
        mov     TAV_STR_NCASECMP,d2
        jsr     sys
        mov     d0,(numbers+4)
        mov     out+0x80,a0             ; another upper-case copy, ended to show it
        mov     hello,d0
        mov     TAV_STR_UPPER_COPY,d2
        jsr     sys
        sub     d0,d0
        mov     out+0x80,a0
        movb    d0,(5,a0)
        mov     (SLOT_TITLE),a1
        jsr     (a1)
        rts

; sys: the string routine d2 (0x301-0x33B), through the table at the address kept at 0x23C.
sys:    add     -0x300,d2
        add     d2,d2
        add     d2,d2
        mov     (TAVSYS_SUBTABLE_3),a1
        add     d2,a1
        mov     (0,a1),a1
        jsr     (a1)
        rts

hello:  .asciz  "hello"
world:  .asciz  "world"
comma:  .asciz  ","
space:  .asciz  " "
help:   .asciz  "HELP"
six:    .asciz  "abcdef"
two:    .asciz  "ab"
