; Tune: a rising scale of single tones through the BIOS buzzer (bi_buzzinit, then bi_buzzer
; for each note), then a short melody (bi_melody) read from device RAM. A tone plays alongside
; the program, so the program waits out each note (16 slices: the call ends its slice, then
; 15.5 slices of loop) before it asks for the next.

        .include "include/taviko.inc"
        .org    0x8000

start:  mov     9,d1                    ; bi_buzzinit: volume 9, tempo 4 (1/16 s a length unit)
        mov     4,d2
        mov     BIOS_BUZZINIT,d0
        jsr     bios
        mov     scale,a1
note:   movbu   (0,a1),d1               ; note number; 0xff ends the scale
        cmp     MELODY_END,d1
        beq     melody
        mov     0x14,d2                 ; level 1, length 4
        mov     BIOS_BUZZER,d0
        jsr     bios
        mov     44560,d3                ; 15.5 slices of 14,375 cycles at 5 cycles a round:
                                        ; the next tone starts as this one ends
wait:   add     -1,d3
        bne     wait
        add     1,a1
        bra     note
melody: mov     tune,a0
        mov     BIOS_MELODY,d0          ; plays alongside the program
        jsr     bios
        mov     BIOS_GETBTN,d0          ; wait until a button ends it
        jsr     bios
        rts

; One BIOS call: d0 = function and group; a2 carries the call and is restored by it.
bios:   add     -4,a3
        mov     a2,(0,a3)
        mov     ROM_ENTRY,a2
        jsr     (a2)
        rts

; C major from the C below A 440 (note 35 is A 440).
scale:  .byte   26, 28, 30, 31, 33, 35, 37, 38, 0xff
; Notes: number, then level << 4 | length.
tune:   .byte   38, 0x14, 35, 0x14, 31, 0x14, 26, 0x18, 0xff, 0xff
