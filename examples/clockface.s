; Clockface: a clock screen from the library's clock fields. The title bar, then the date (with
; and without the year), the weekday in its three forms (a fourth form draws nothing), the
; time with AM/PM and the second. A 1 Hz program timer redraws the time and the second on its
; own thread. Enter starts the busy animation, a second Enter stops it and draws the clock
; again; Menu ends the program.

        .include "include/taviko.inc"
        .org    0x8000
        .equ    busy, 0x9000                    ; 1 while the animation runs

start:  sub     d0,d0
        mov     d0,(busy)
        jsr     face
        mov     BIOS_TMSET,d0                   ; every tick of the 1 Hz rate
        sub     d1,d1                           ; TIMER_1HZ
        mov     1,d2
        mov     tick,a1
        jsr     bios
wait:   mov     (SLOT_KEYIN),a1
        jsr     (a1)
        btst    BTN_MENU,d0
        bne     done
        btst    BTN_ENTER,d0
        beq     wait
        mov     (busy),d0
        cmp     0,d0
        bne     stop
        mov     1,d0
        mov     d0,(busy)
        mov     (SLOT_BUSY_START),a1
        jsr     (a1)
        bra     wait
stop:   sub     d0,d0
        mov     d0,(busy)
        mov     (SLOT_BUSY_STOP),a1
        jsr     (a1)
        jsr     face
        bra     wait
done:   mov     (SLOT_BUSY_STOP),a1
        jsr     (a1)
        rts

; face: the whole clock screen.
face:   mov     t_clock,a0
        mov     (SLOT_TITLE),a1
        jsr     (a1)
        add     -16,a3                          ; room for the stack arguments at a3 + 8
        sub     d0,d0
        mov     d0,(8,a3)                       ; font 0
        mov     d0,(10,a3)                      ; spacing 0
        mov     d0,(12,a3)                      ; with the year
        sub     d0,d0
        mov     13,d1
        mov     (SLOT_DATE),a1
        jsr     (a1)
        mov     1,d0
        mov     d0,(12,a3)                      ; without the year
        mov     66,d0
        mov     39,d1
        mov     (SLOT_DATE),a1
        jsr     (a1)
        sub     d0,d0
        mov     d0,(12,a3)                      ; weekday form 0
        mov     66,d0
        mov     13,d1
        mov     (SLOT_WEEKDAY),a1
        jsr     (a1)
        mov     1,d0
        mov     d0,(12,a3)                      ; full-width
        sub     d0,d0
        mov     39,d1
        mov     (SLOT_WEEKDAY),a1
        jsr     (a1)
        mov     2,d0
        mov     d0,(12,a3)                      ; one kanji
        mov     42,d0
        mov     39,d1
        mov     (SLOT_WEEKDAY),a1
        jsr     (a1)
        mov     3,d0
        mov     d0,(12,a3)                      ; no such form: nothing
        sub     d0,d0
        mov     52,d1
        mov     (SLOT_WEEKDAY),a1
        jsr     (a1)
        add     16,a3
; time: the time, AM/PM and the second on the row at y = 26.
time:   add     -16,a3
        sub     d0,d0
        mov     d0,(8,a3)                       ; font 0
        mov     d0,(10,a3)                      ; spacing 0
        mov     54,d0
        mov     26,d1
        mov     (SLOT_AMPM),a1
        jsr     (a1)
        mov     36,d0
        mov     26,d1
        mov     (SLOT_SECOND),a1
        jsr     (a1)
        mov     18,d0
        mov     d0,(8,a3)                       ; the minute's x
        mov     26,d0
        mov     d0,(10,a3)                      ; y
        sub     d0,d0
        mov     d0,(12,a3)                      ; font 0
        mov     d0,(14,a3)                      ; spacing 0
        mov     12,d1                           ; the colon's x
        mov     (SLOT_TIME),a1
        jsr     (a1)
        add     16,a3
        rts

; tick: the timer's function: the time again, unless the animation has the screen.
tick:   mov     (busy),d0
        cmp     0,d0
        bne     tick_end
        jsr     time
tick_end:
        rts

; bios: the BIOS function d0; a2 carries the call and is restored by it.
bios:   add     -4,a3
        mov     a2,(0,a3)
        mov     ROM_ENTRY,a2
        jsr     (a2)
        rts

t_clock:
        .asciz  "Clock"
