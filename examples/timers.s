; Timers: a 64 Hz program timer with a period of 4 ticks runs a function on its own thread
; that counts at 0x9000 (16 bits). The main thread waits for a button meanwhile; any button
; deletes the timer and ends the program, leaving the count.

        .org    0x8000
        .equ    counter, 0x9000

start:  mov     0,d0
        mov     d0,(counter)
        mov     2,d1                    ; rate 2: 64 Hz
        mov     tick,a1                 ; the timer's function
        mov     4,d2                    ; every 4th tick
        mov     0x11c,d0                ; bi_tmset: a0 = the timer
        jsr     bios
        mov     a0,(timer)
        mov     0x117,d0                ; bi_getbtn: wait for a button
        jsr     bios
        mov     (timer),a0
        mov     0x21c,d0                ; bi_tmdel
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
        mov     0x80200,a2
        jsr     (a2)
        rts

timer:  .word24 0
        .byte   0
