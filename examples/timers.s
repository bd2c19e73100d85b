; Timers: a 64 Hz program timer with a period of 4 ticks runs a function on its own thread
; that counts at 0x9000 (16 bits). The main thread waits for a button meanwhile; any button
; deletes the timer and ends the program, leaving the count.

        .include "include/taviko.inc"
        .org    0x8000
        .equ    counter, 0x9000

start:  mov     0,d0
        mov     d0,(counter)
        mov     TIMER_64HZ,d1
        mov     tick,a1                 ; the timer's function
        mov     4,d2                    ; every 4th tick
        mov     BIOS_TMSET,d0           ; a0 = the timer
        jsr     bios
        mov     a0,(timer)
        mov     BIOS_GETBTN,d0          ; wait for a button
        jsr     bios
        mov     (timer),a0
        mov     BIOS_TMDEL,d0
        jsr     bios
        rts

; The timer's function, on a timer thread.
tick:   mov     (counter),d0
        add     1,d0
        mov     d0,(counter)
        rts

; One BIOS call: d0 = function and group; a2 carries the call and is restored by it (a1 is
; an argument of bi_tmset).
bios:   add     -4,a3
        mov     a2,(0,a3)
        mov     ROM_ENTRY,a2
        jsr     (a2)
        rts

timer:  .word24 0
        .byte   0
