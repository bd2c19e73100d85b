; Settings: a settings list as programs build it. A frame titled "Setup" holds two choice
; items (one of three choices, one of two, the second disabled), an action item that shows a
; message box and one with a submenu mark that opens a second frame of three items. The
; list runs until Menu (0) or an exit request (-2); each result is logged at 0x9000 (16-bit
; words, their count at 0x8ffe). At the end 0x9100 holds the item numbers the adds gave,
; then each item's current choice (0x20B) and the number found for the "Beep" label (0x20E).

        .include "include/taviko.inc"
        .org    0x8000
        .equ    count, 0x8ffe
        .equ    log, 0x9000
        .equ    numbers, 0x9100
; The list calls are in the table at 0x1200, reached through the pointer at 0x238: their
; offsets in it.
        .equ    OPEN, 4 * (TAV_LIST_OPEN - 0x200)
        .equ    CLOSE, 4 * (TAV_LIST_CLOSE - 0x200)
        .equ    ADD_CHOICE, 4 * (TAV_LIST_ADD_CHOICE - 0x200)
        .equ    ADD_ACTION, 4 * (TAV_LIST_ADD_ACTION - 0x200)
        .equ    GET_CHOICE, 4 * (TAV_LIST_CHOICE - 0x200)
        .equ    FIND, 4 * (TAV_LIST_FIND - 0x200)
        .equ    SET_SUBMENU, 4 * (TAV_LIST_SET_SUBMENU - 0x200)
        .equ    RUN, 4 * (TAV_LIST_RUN - 0x200)
        .equ    SET_ATTRIBUTE, 4 * (TAV_LIST_SET_ATTRIBUTE - 0x200)

start:  sub     d0,d0
        mov     d0,(count)
        mov     t_setup,a0
        mov     storage,d0
        mov     OPEN,d2
        jsr     list
        mov     t_speed,a0
        mov     speeds,d1
        mov     3,d0
        mov     ADD_CHOICE,d2
        jsr     list
        mov     d0,(numbers)
        mov     t_beep,a0
        mov     onoff,d1
        mov     2,d0
        mov     ADD_CHOICE,d2
        jsr     list
        mov     d0,(numbers+2)
        mov     t_about,a0
        mov     about,d0
        mov     ADD_ACTION,d2
        jsr     list
        mov     d0,(numbers+4)
        mov     t_more,a0
        mov     more,d0
        mov     ADD_ACTION,d2
        jsr     list
        mov     d0,(numbers+6)
        mov     1,d1                    ; the mark, and Right runs it
        mov     SET_SUBMENU,d2
        jsr     list
        mov     (numbers+2),d0          ; "Beep" cannot be changed: greyed
        mov     storage+1*50+14,a0
        mov     1,d1
        mov     d1,(0,a0)
run:    mov     RUN,d2
        jsr     list
        mov     (count),d1
        mov     d1,d2
        add     d2,d2
        mov     log,a0
        add     d2,a0
        mov     d0,(0,a0)
        add     1,d1
        mov     d1,(count)
        cmp     LIB_LIST_ENTER,d0
        beq     run
        mov     (numbers),d0            ; what the items hold now
        mov     GET_CHOICE,d2
        jsr     list
        mov     d0,(numbers+8)
        mov     (numbers+2),d0
        mov     GET_CHOICE,d2
        jsr     list
        mov     d0,(numbers+10)
        mov     t_beep,a0
        mov     FIND,d2
        jsr     list
        mov     d0,(numbers+12)
        mov     CLOSE,d2
        jmp     list                    ; and the program ends

; list: the list call at offset d2 of its table.
list:   mov     (TAVSYS_SUBTABLE_2),a1
        add     d2,a1
        mov     (0,a1),a1
        jsr     (a1)
        rts

; Action items.
about:  mov     about_lines,a0
        mov     2,d0
        mov     (SLOT_MESSAGE),a1
        jsr     (a1)
        rts
more:   mov     t_more,a0               ; a second frame, closed again when its list ends
        mov     storage2,d0
        mov     OPEN,d2
        jsr     list
        mov     t_one,a0
        mov     onoff,d1
        mov     2,d0
        mov     ADD_CHOICE,d2
        jsr     list
        mov     t_two,a0
        mov     onoff,d1
        mov     2,d0
        mov     ADD_CHOICE,d2
        jsr     list
        mov     t_three,a0
        mov     onoff,d1
        mov     2,d0
        mov     ADD_CHOICE,d2
        jsr     list
        mov     d0,(numbers+14)         ; the third item of the second frame
        mov     RUN,d2
        jsr     list
        mov     d0,d3
        mov     CLOSE,d2
        jsr     list
        mov     d3,d0
        rts

about_lines:
        .word24 t_about1
        .byte   0
        .word24 t_about2
        .byte   0

t_setup:
        .asciz  "Setup"
t_speed:
        .asciz  "Speed"
t_beep: .asciz  "Beep"
t_about:
        .asciz  "About"
t_more: .asciz  "More"
t_one:  .asciz  "One"
t_two:  .asciz  "Two"
t_three:
        .asciz  "Three"
t_about1:
        .asciz  "Velmo settings"
t_about2:
        .asciz  "example"
speeds: .asciz  "Slow"                  ; choices of equal length
        .asciz  "Fast"
        .asciz  "Auto"
onoff:  .asciz  "Off"
        .asciz  "On "

        .align  2
storage:
        .space  4 * 50
storage2:
        .space  3 * 50
