; Clock: shows the calendar clock's date and time (bi_dtread, bi_tmread: BCD digits) as
; "YYYY-MM-DD" and "HH:MM:SS", then waits for a button and shows them again; ends on Enter.
; The last reading stays in device RAM at 0x9000: year, month, day, hour, minute, second
; (16-bit BCD words).

        .include "include/taviko.inc"
        .org    0x8000
        .equ    reading, 0x9000

start:
show:   mov     BIOS_DTREAD,d0          ; bi_dtread: d2 year, d3 month, a1 day
        jsr     bios
        mov     d2,(reading)
        mov     d3,(reading+2)
        mov     a1,d1
        mov     d1,(reading+4)
        mov     BIOS_TMREAD,d0          ; bi_tmread: d2 hour, d3 minute, a1 second
        jsr     bios
        mov     d2,(reading+6)
        mov     d3,(reading+8)
        mov     a1,d1
        mov     d1,(reading+10)

        mov     (reading),d1            ; "YYYY-MM-DD"
        mov     date+3,a0
        mov     4,d2
        jsr     digits
        mov     (reading+2),d1
        mov     date+6,a0
        mov     2,d2
        jsr     digits
        mov     (reading+4),d1
        mov     date+9,a0
        mov     2,d2
        jsr     digits
        mov     (reading+6),d1          ; "HH:MM:SS"
        mov     time+1,a0
        mov     2,d2
        jsr     digits
        mov     (reading+8),d1
        mov     time+4,a0
        mov     2,d2
        jsr     digits
        mov     (reading+10),d1
        mov     time+7,a0
        mov     2,d2
        jsr     digits

        mov     dateblock,a0
        jsr     lcd
        mov     timeblock,a0
        jsr     lcd

        mov     BIOS_GETBTN,d0          ; bi_getbtn: wait for a button
        jsr     bios
        cmp     BTN_ENTER,d1            ; Enter pressed: end
        bne     show
        rts

; d2 BCD digits of d1 written backwards from a0.
digits: mov     d1,d0
        and     0xf,d0
        add     0x30,d0
        movb    d0,(0,a0)
        add     -1,a0
        lsr     d1
        lsr     d1
        lsr     d1
        lsr     d1
        add     -1,d2
        bne     digits
        rts

; One BIOS call: d0 = function and group; a2 carries the call and is restored by it.
bios:   add     -4,a3
        mov     a2,(0,a3)
        mov     ROM_ENTRY,a2
        jsr     (a2)
        rts

; One LCD service: a0 = parameter block.
lcd:    add     -4,a3
        mov     a2,(0,a3)
        mov     ROM_ENTRY,a2
        mov     GROUP_LCD,d0
        jsr     (a2)
        rts

dateblock:
        .half   LCD_GV_KPUT, 4, 8
        .word24 date
        .byte   0
        .half   0, 0, 0
timeblock:
        .half   LCD_GV_KPUT, 4, 24
        .word24 time
        .byte   0
        .half   0, 0, 0
date:   .asciz  "0000-00-00"
time:   .asciz  "00:00:00"
