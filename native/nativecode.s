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

; Routines not written yet: menus, dialogs, text entry, clock fields, busy animation.
unsupported:
        mov     -1,d0
        jmp     leave

; Helpers on the body's stack. copy: the string at a1 to a0 with its NUL; a0 ends at the NUL.
copy:
        movbu   (0,a1),d0
        movb    d0,(0,a0)
        cmp     0,d0
        beq     copy_end
        add     1,a0
        add     1,a1
        bra     copy
copy_end:
        rts

; to_end: a0 moves to the NUL of its string.
to_end:
        movbu   (0,a0),d0
        cmp     0,d0
        beq     to_end_done
        add     1,a0
        bra     to_end
to_end_done:
        rts

; The fourth argument of 0x307 and 0x308, the word at the caller's a3 + 16, into a1.
fourth:
        mov     (4,a3),a1               ; the frame, above this call's return address
        mov     (24,a1),a1
        rts

; 0x305: copy the string at d0 to a0.
str_copy:
        mov     d0,a1
        jsr     copy
        jmp     leave

; 0x303: append the string at d0 to the string at a0.
str_append:
        mov     d0,a1
        jsr     to_end
        jsr     copy
        jmp     leave

; 0x304: append the strings at d0 and d1 to the string at a0.
str_append2:
        mov     d0,a1
        jsr     to_end
        jsr     copy
        mov     d1,a1
        jsr     copy
        jmp     leave

; 0x306: copy d0 to a0, then append d1, through the routines 0x305 and 0x303 themselves.
str_copy_append:
        add     -8,a3
        mov     a0,(0,a3)
        movx    d1,(4,a3)
        mov     0x305,a1
        jsr     (a1)
        mov     (0,a3),a0
        movx    (4,a3),d0
        add     8,a3
        mov     0x303,a1
        jsr     (a1)
        jmp     leave

; 0x307: copy d0 to a0, then append d1 and the fourth argument.
str_copy_append2:
        mov     d0,a1
        jsr     copy
        mov     d1,a1
        jsr     copy
        jsr     fourth
        jsr     copy
        jmp     leave

; 0x308: copy d0 to a0 and the fourth argument to d1.
str_copy_two:
        mov     d0,a1
        jsr     copy
        mov     d1,a0
        jsr     fourth
        jsr     copy
        jmp     leave

; 0x301: copy d0 to a0 in upper case, without the NUL.
str_copy_upper:
        mov     d0,a1
upper_next:
        movbu   (0,a1),d0
        cmp     0,d0
        beq     upper_end
        jsr     fold
        movb    d0,(0,a0)
        add     1,a0
        add     1,a1
        bra     upper_next
upper_end:
        jmp     leave

; fold: d0 (a byte) with 'a'-'z' turned into 'A'-'Z'.
fold:
        cmp     0x61,d0
        bcs     fold_end
        cmp     0x7B,d0
        bcc     fold_end
        add     -32,d0
fold_end:
        rts

; 0x309: at most d0 bytes of the string at d1 to a0, padded with NULs, and a NUL at a0 + d0.
str_copy_n:
        mov     d1,a1
copy_n_next:
        cmp     0,d0
        beqx    copy_n_end
        movbu   (0,a1),d1
        movb    d1,(0,a0)
        add     1,a0
        add     -1,d0
        cmp     0,d1
        beq     copy_n_next             ; past the end: NULs, the source stays
        add     1,a1
        bra     copy_n_next
copy_n_end:
        movb    d0,(0,a0)
        jmp     leave

; 0x302: compare at most d0 characters of a0 and d1 ignoring case: 0, or the difference of
; the first characters that differ.
str_compare_n:
        mov     d1,a1
        add     -4,a3
        movx    d2,(0,a3)
compare_next:
        cmp     0,d0
        beqx    compare_equal
        movbu   (0,a1),d1
        movbu   (0,a0),d2
        mov     d0,mdr                  ; fold works on d0
        mov     d1,d0
        jsr     fold
        mov     d0,d1
        mov     d2,d0
        jsr     fold
        mov     d0,d2
        mov     mdr,d0
        sub     d1,d2
        bnex    compare_differ
        cmp     0,d1
        beq     compare_equal
        add     1,a0
        add     1,a1
        add     -1,d0
        bra     compare_next
compare_equal:
        sub     d0,d0
        bra     compare_end
compare_differ:
        mov     d2,d0
compare_end:
        movx    (0,a3),d2
        add     4,a3
        jmp     leave

; 0x30A: the length of the string at a0.
str_length:
        mov     a0,a1
        sub     d0,d0
length_next:
        movbu   (0,a1),d1
        cmp     0,d1
        beq     length_end
        add     1,d0
        add     1,a1
        bra     length_next
length_end:
        jmp     leave

code_end:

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
