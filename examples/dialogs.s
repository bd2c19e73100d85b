; Dialogs: a message box, then three two-button dialogs in a row: a full-screen one with the
; right button first, a framed one in the second font with button 2 first (Left and Right
; leave it), and the cancel prompt. Each result is logged at 0x9000 (16-bit words).

        .include "include/taviko.inc"
        .org    0x8000
        .equ    log, 0x9000

start:  mov     lines,a0
        mov     3,d0
        mov     (SLOT_MESSAGE),a1
        jsr     (a1)
        mov     d0,(log)
        mov     t_save,a0
        mov     t_changes,d1
        mov     1,d0
        mov     (SLOT_DIALOG),a1
        jsr     (a1)
        mov     d0,(log+2)
        cmp     -2,d0
        beq     done
        mov     t_delete,a0
        mov     t_file,d1
        mov     2,d0
        mov     (SLOT_DIALOG_FRAMED_F5),a1
        jsr     (a1)
        mov     d0,(log+4)
        cmp     -2,d0
        beq     done
        mov     (SLOT_CANCEL),a1
        jsr     (a1)
        mov     d0,(log+6)
done:   rts

lines:  .word24 t_hello
        .byte   0
        .word24 t_from
        .byte   0
        .word24 t_velmo
        .byte   0

t_hello:
        .asciz  "Hello,"
t_from: .asciz  "a message box"
t_velmo:
        .asciz  "from Velmo."
t_save: .asciz  "Save the"
t_changes:
        .asciz  "changes?"
t_delete:
        .asciz  "Delete the"
t_file: .asciz  "file?"
