; The native code image: the routines that tavsys numbers route into, copied to 0x10000.
;
; Every routine is entered by the dispatcher with a3 pointing at a frame of two slots: the
; thread's kernel stack pointer K, then the caller's return address. The word at K counts the
; image's routines active on the thread; the first one moves onto the kernel stack below K,
; nested ones stay where they are. Results come back in d0; d2, d3 and a2 keep their values.

        .equ    image_end, 0x123A2

        .org    0x10000

; a1 = the routine's body. Saves the body, a2 and d2 below the frame, counts the entry, and
; goes to the body with a3 at a slot that holds the frame's address.
enter:
        add     -12,a3
        mov     a1,(0,a3)
        mov     a2,(4,a3)
        movx    d2,(8,a3)
        mov     (12,a3),a2              ; K
        movx    (0,a2),d2               ; the nesting count
        add     1,d2
        movx    d2,(0,a2)
        cmp     1,d2
        beqx    enter_top               ; the first routine: onto the kernel stack at K
        mov     a3,a2                   ; nested: go on below the saved registers
enter_top:
        mov     a3,a1
        add     12,a1                   ; the frame
        mov     a1,(-4,a2)
        add     -4,a2                   ; the body's a3: the frame's address on top
        mov     (0,a3),a1
        mov     a1,(-4,a2)              ; the body, to return into
        movx    (8,a3),d2
        mov     a2,a1
        mov     (4,a3),a2
        mov     a1,a3
        add     -4,a3
        rts

; The exit sequence: from a body with a3 where it started. d0 is the result.
leave:
        mov     (0,a3),a3               ; the frame
        mov     (0,a3),a1
        movx    (0,a1),d1
        add     -1,d1
        movx    d1,(0,a1)
        add     4,a3
        rts                             ; on the caller's stack

        .include "services.inc"

; The free runs between the entry stubs hold the routines.
        .org    0x102CC
        .include "view.inc"
        .include "menu.inc"
        .include "dialog.inc"

        .org    0x10736
        .include "list.inc"
        .include "textentry.inc"
        .include "clock.inc"
        .include "busy.inc"

        .org    0x11B2F
        .include "strings.inc"
        .include "texts.inc"
scroll_buffer:                          ; library state: an image of three rows, 102 x 39 dots
        .space  514

        .include "entries.inc"

; The data part.
        .org    0x12000
        .include "ctype.inc"
; Pointers to the calendar clock's fields: year, month, day, weekday, hour, minute, second.
clock_fields:
        .word24 0x390
        .byte   0
        .word24 0x392
        .byte   0
        .word24 0x394
        .byte   0
        .word24 0x396
        .byte   0
        .word24 0x398
        .byte   0
        .word24 0x39A
        .byte   0
        .word24 0x39C
        .byte   0

; The library's state, shared by every thread and kept across program loads.
        .align  2
text_style:                             ; the text drawing setting: a style's address
        .word24 plain_style
        .byte   0
frame_count:                            ; open list frames
        .half   0
frame_current:                          ; the current frame, 0 when none is open
        .word24 0
        .byte   0
frames:
        .space  F_SIZE * FRAMES_MAX
data_end:

; The routines' own state, shared by every thread: the keyboard cursor (key, row), the busy
; animation's frame and its timer handle.
        .org    0x1239C
keyboard_key:
        .byte   11
keyboard_row:
        .byte   0
busy_frame:
        .byte   0
busy_handle:
        .word24 0
