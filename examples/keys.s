; Keys: waits for buttons through the BIOS (bi_getbtn: the button's bit, 0x01 Filer to 0x80
; Down), keeps every code it gets in a log at 0x9000 (16-bit codes, count at 0x8ffe) and shows
; the last one as four hex digits. Ends on Enter.

        .include "include/taviko.inc"
        .org    0x8000
        .equ    log, 0x9000
        .equ    count, 0x8ffe

start:  mov     0,d0
        mov     d0,(count)
wait:   mov     BIOS_GETBTN,d0          ; bi_getbtn: d1 = next button code (waits for one)
        jsr     bios
        mov     (count),d0              ; log[count] = code
        mov     d0,d2
        add     d2,d2
        mov     log,a0
        add     d2,a0
        mov     d1,(0,a0)
        add     1,d0
        mov     d0,(count)
        mov     d1,d3
        jsr     show
        cmp     BTN_ENTER,d3
        bne     wait
        rts

; One BIOS call: d0 = function and group. a2 carries the call and is restored by it.
bios:   add     -4,a3
        mov     a2,(0,a3)
        mov     ROM_ENTRY,a2
        jsr     (a2)
        rts

; Shows d3 as four hex digits at (4, 4) in the 6 x 12 font.
show:   mov     digits+3,a0
        mov     4,d2
        mov     d3,d1
hex:    mov     d1,d0
        and     0xf,d0
        cmp     10,d0
        bcs     decimal
        add     7,d0                    ; 'A' - '0' - 10
decimal:
        add     0x30,d0
        movb    d0,(0,a0)
        add     -1,a0
        lsr     d1
        lsr     d1
        lsr     d1
        lsr     d1
        add     -1,d2
        bne     hex
        mov     text,a0
        add     -4,a3
        mov     a1,(0,a3)
        mov     ROM_ENTRY,a1
        mov     GROUP_LCD,d0
        jsr     (a1)
        rts

text:   .half   20, 4, 4
        .word24 digits
        .byte   0
        .half   0, 0, 0
digits: .asciz  "0000"
