; Menu: the native menu library as programs use it. A main menu of six items, one disabled
; and greyed, one with a submenu mark that opens a second menu, one that asks a question in a
; dialog from inside the menu. Every result the main menu returns is logged at 0x9000
; (16-bit words, their count at 0x8ffe); the menu opens again until Menu (-4) or an exit
; request (-2) ends the program.

        .include "include/taviko.inc"
        .org    0x8000
        .equ    count, 0x8ffe
        .equ    log, 0x9000

start:  sub     d0,d0
        mov     d0,(count)
again:  mov     main_title,a0
        mov     main_items,d1
        mov     6,d0
        mov     (SLOT_MENU),a1
        jsr     (a1)
        mov     (count),d1              ; log[count] = the result
        mov     d1,d2
        add     d2,d2
        mov     log,a0
        add     d2,a0
        mov     d0,(0,a0)
        add     1,d1
        mov     d1,(count)
        cmp     LIB_MENU_KEY,d0
        beq     done
        cmp     LIB_EXIT,d0
        bne     again
done:   rts

; Item functions: their result is the menu's (-1 becomes 0).
five:   mov     5,d0
        rts
minus_one:
        mov     -1,d0
        rts
never:  mov     99,d0                   ; on the disabled item: never called
        rts
submenu:
        mov     sub_title,a0
        mov     sub_items,d1
        mov     2,d0
        mov     (SLOT_MENU),a1
        jsr     (a1)
        rts
ask:    mov     question1,a0
        mov     question2,d1
        mov     1,d0                    ; the right button first
        mov     (SLOT_DIALOG),a1
        jsr     (a1)
        add     10,d0                   ; 10 or 11: which button
        rts
seven:  mov     7,d0
        rts
eight:  mov     8,d0
        rts

; Menu items: function, text, submenu mark, disabled.
main_items:
        .word24 five
        .byte   0
        .word24 t_five
        .byte   0
        .half   0, 0
        .word24 minus_one
        .byte   0
        .word24 t_minus
        .byte   0
        .half   0, 0
        .word24 never
        .byte   0
        .word24 t_never
        .byte   0
        .half   0, 1
        .word24 submenu
        .byte   0
        .word24 t_sub
        .byte   0
        .half   1, 0
        .word24 ask
        .byte   0
        .word24 t_ask
        .byte   0
        .half   0, 0
        .word24 seven
        .byte   0
        .word24 t_seven
        .byte   0
        .half   0, 0
sub_items:
        .word24 seven
        .byte   0
        .word24 t_seven
        .byte   0
        .half   0, 0
        .word24 eight
        .byte   0
        .word24 t_eight
        .byte   0
        .half   0, 0

main_title:
        .asciz  "Menu"
sub_title:
        .asciz  "More"
t_five: .asciz  "Five"
t_minus:
        .asciz  "Nothing"
t_never:
        .asciz  "Disabled"
t_sub:  .asciz  "More"
t_ask:  .asciz  "Ask"
t_seven:
        .asciz  "Seven"
t_eight:
        .asciz  "Eight"
question1:
        .asciz  "Really?"
question2:
        .asciz  "Yes or no"
