; Text entry: the on-screen keyboard fills a buffer at 0x9100; then a title bar shows what was
; typed. The result of the entry (0, or -1 on an exit request) is at 0x9000. The keyboard
; cursor is library state: the first entry of a run starts on "^" (row 0, key 11).

        .include "include/taviko.inc"
        .org    0x8000
        .equ    result, 0x9000
        .equ    text, 0x9100

start:  mov     text,d1
        mov     (SLOT_TEXT_ENTRY),a1
        jsr     (a1)
        mov     d0,(result)
        cmp     0,d0
        bne     done
        mov     text,a0
        mov     (SLOT_TITLE),a1
        jsr     (a1)
done:   rts
