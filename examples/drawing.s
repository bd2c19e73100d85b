; LCD drawing and text: a frame, two diagonals, an ellipse and two lines of text in the
; 6 x 12 font, all through the LCD services (group 22 at the ROM entry 0x80200). The program
; ends when it has drawn; the picture stays.

        .org    0x8000

start:  mov     table,a2                ; addresses of the parameter blocks, 4 bytes each
next:   movx    (0,a2),d1
        cmp     0,d1
        beq     done
        mov     d1,a0
        jsr     lcd
        add     4,a2
        bra     next
done:   rts

; One LCD service: a0 = parameter block. a1 is saved on the stack and restored by the call.
lcd:    add     -4,a3
        mov     a1,(0,a3)
        mov     0x80200,a1
        mov     22,d0
        jsr     (a1)
        rts

table:  .word24 cls
        .byte   0
        .word24 frame
        .byte   0
        .word24 diagonal
        .byte   0
        .word24 dotted
        .byte   0
        .word24 ellipse
        .byte   0
        .word24 text1
        .byte   0
        .word24 text2
        .byte   0
        .word24 0
        .byte   0

; Parameter blocks: the function number, then its parameters.
cls:    .half   2
frame:  .half   25, 0, 0, 101, 63, 0, 0xff      ; gv_square round the window
diagonal:
        .half   24, 4, 4, 97, 59, 0             ; gv_line, solid pattern
        .byte   0xff, 0
dotted: .half   24, 4, 59, 97, 4, 0             ; gv_line, dotted pattern
        .byte   0xaa, 0
ellipse:
        .half   26, 50, 32, 30, 16, 0, 0, 0, 0  ; gv_circle: centre, radii
        .half   0, 0, 0, 0, 0                   ; flags 0 (mode 0), then unused words
text1:  .half   20, 8, 6                        ; gv_kput at (8, 6)
        .word24 title
        .byte   0
        .half   0, 0, 0                         ; font 0 (6 x 12), no spacing, mode 0
text2:  .half   20, 8, 46
        .word24 subtitle
        .byte   0
        .half   0, 1, 2                         ; spacing 1, mode 2 (inverted)

title:  .asciz  "Velmo"
subtitle:
        .asciz  "LCD demo"
