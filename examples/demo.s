; The bundled demo: one screen that shows what the Taviko can do.
;
;   row 0   the title, white on black (text mode 2, inverted), in ASCII and Japanese
;   row 1   "こんにちは Hello": Japanese and ASCII in the normal text mode
;   row 2   a clock that ticks every second (a 1 Hz program timer on its own thread);
;           beside it a box with an ellipse and a dotted line that blinks
;   row 3   キー (key): the name of the last button; Z (Filer) ends the demo
;   row 4   a line written to b:\demo.txt and read back from it
;
; Menu opens the second screen: a menu of the native library (a question in a dialog, or
; back); the picture comes back after it.
;
; A short tune plays at the start, alongside the program. Services: LCD (group 22), BIOS
; (timers, clock, buttons, buzzer) and the RAVuz file services (group 20), all through the
; ROM entry 0x80200 with a2 as the jump register.

        .include "include/taviko.inc"
        .org    0x8000
        .equ    buffer, 0x9000          ; the text read back from the file

start:  jsr     show
        jsr     files
        jsr     tick                    ; the time at once, then every second
        mov     TIMER_1HZ,d1            ; bi_tmset: every tick
        mov     tick,a1
        mov     1,d2
        mov     BIOS_TMSET,d0
        jsr     bios
        mov     a0,(timer)
        mov     9,d1                    ; bi_buzzinit: volume 9, tempo 4 (1/16 s a unit)
        mov     4,d2
        mov     BIOS_BUZZINIT,d0
        jsr     bios
        mov     tune,a0                 ; bi_melody: plays alongside the program
        mov     BIOS_MELODY,d0
        jsr     bios

; Echoes every button (pressed and released alike) by name until Filer comes.
keys:   mov     BIOS_GETBTN,d0          ; d1 = the button's bit
        jsr     bios
        and     0xff,d1
        cmp     BTN_FILER,d1
        beq     finish
        cmp     BTN_MENU,d1
        beq     second
        mov     names,a0                ; the name of the lowest bit set
find:   cmp     0,d1
        beq     keys
        mov     d1,d0
        and     1,d0
        bne     found
        lsr     d1
        add     6,a0
        bra     find
found:  mov     a0,d0
        mov     keyname,a0
        movx    d0,(6,a0)               ; the block's text is that name
        jsr     lcd
        bra     keys

; The fixed picture: a list of LCD parameter blocks.
show:   mov     picture,a1
draw:   movx    (0,a1),d1
        cmp     0,d1
        beq     shown
        mov     d1,a0
        jsr     lcd
        add     4,a1
        bra     draw
shown:  rts

; The second screen: the library's menu, the clock kept off it and the blinking region ended
; (the picture makes a new one).
second: mov     1,d0
        movb    d0,(covered)
        mov     blend,a0
        jsr     lcd
        mov     menutitle,a0
        mov     menuitems,d1
        mov     2,d0
        mov     (SLOT_MENU),a1
        jsr     (a1)
        mov     0,d0
        movb    d0,(covered)
        jsr     show
        mov     (result),a0
        jsr     lcd
        jsr     tick
        bra     keys

; The menu's item functions; the menu closes after either.
ask:    mov     question1,a0
        mov     question2,d1
        mov     0,d0                    ; the left button first
        mov     (SLOT_DIALOG),a1
        jsr     (a1)
back:   rts

finish: mov     (timer),a0
        mov     BIOS_TMDEL,d0           ; the clock stops
        jsr     bios
        mov     bye,a0
        jsr     lcd
        rts

; The timer's function, on a timer thread: "HH:MM:SS" from bi_tmread's BCD digits; nothing
; while the second screen covers the picture.
tick:   movbu   (covered),d0
        cmp     0,d0
        bne     back
        mov     BIOS_TMREAD,d0          ; d2 hour, d3 minute, a1 second
        jsr     bios
        mov     a1,d1
        mov     time+7,a0
        jsr     bcd
        mov     d3,d1
        mov     time+4,a0
        jsr     bcd
        mov     d2,d1
        mov     time+1,a0
        jsr     bcd
        mov     clock,a0
        jsr     lcd
        rts

; The two BCD digits of d1 written backwards from a0.
bcd:    mov     d1,d0
        and     0xf,d0
        add     0x30,d0
        movb    d0,(0,a0)
        lsr     d1
        lsr     d1
        lsr     d1
        lsr     d1
        and     0xf,d1
        add     0x30,d1
        add     -1,a0
        movb    d1,(0,a0)
        rts

; Writes the line to b:\demo.txt, reads it back into buffer and shows what came back.
files:  mov     0,d0
        mov     buffer,a0
        movb    d0,(0,a0)
        mov     DOS_CREATE << 8,d0
        mov     path,d1
        jsr     dos
        bne     failed
        mov     (regs+X86_AX),d0        ; the handle
        mov     d0,(handle)
        mov     DOS_WRITE << 8,d0       ; CX bytes from DS:DX
        mov     line,d1
        mov     linelength,d2
        jsr     dosfile
        mov     DOS_CLOSE << 8,d0
        jsr     dosfile
        mov     DOS_OPEN << 8 | OPEN_READ,d0
        mov     path,d1
        jsr     dos
        bne     failed
        mov     (regs+X86_AX),d0
        mov     d0,(handle)
        mov     DOS_READ << 8,d0        ; CX bytes to DS:DX
        mov     buffer,d1
        mov     32,d2
        jsr     dosfile
        bne     failed
        mov     (regs+X86_AX),d0        ; bytes read; the text ends there
        mov     buffer,a0
        add     d0,a0
        mov     0,d0
        movb    d0,(0,a0)
        mov     DOS_CLOSE << 8,d0
        jsr     dosfile
        mov     readback,a0
        bra     result_shown
failed: mov     nofile,a0
result_shown:
        mov     a0,(result)             ; shown again after the second screen
        jsr     lcd
        rts

; RAVuz call with AX = d0, DX = d1, CX = d2 and BX = the handle; Z clear when it failed.
dosfile:
        mov     (handle),d3
        mov     d3,(regs+X86_BX)
; RAVuz call with AX = d0, DX = d1, CX = d2, DS = 0; Z clear when it failed (carry flag).
dos:    mov     d0,(regs+X86_AX)
        mov     d2,(regs+X86_CX)
        mov     d1,(regs+X86_DX)
        mov     0,d0
        mov     d0,(regs+X86_DS)
        mov     d0,(regs+X86_CFLAG)
        mov     regs,a0
        mov     GROUP_RAVUZ,d0
        jsr     rom
        mov     (regs+X86_CFLAG),d0
        cmp     0,d0
        rts

; One BIOS call: d0 = function and group.
bios:   jsr     rom
        rts

; One LCD service: a0 = its parameter block.
lcd:    mov     GROUP_LCD,d0
        jsr     rom
        rts

; The ROM entry; a2 carries the call and is restored by it.
rom:    add     -4,a3
        mov     a2,(0,a3)
        mov     ROM_ENTRY,a2
        jsr     (a2)
        rts

picture:
        .word24 cls
        .byte   0
        .word24 title
        .byte   0
        .word24 hello
        .byte   0
        .word24 box
        .byte   0
        .word24 ellipse
        .byte   0
        .word24 dotted
        .byte   0
        .word24 blink
        .byte   0
        .word24 keylabel
        .byte   0
        .word24 0
        .byte   0

; Parameter blocks: the function number, then its parameters. Text: gv_kput (20) with x, y,
; the text, then font 0 (6 x 12 dots), spacing 0 and the text mode.
cls:    .half   LCD_CLS
title:  .half   LCD_GV_KPUT, 0, 0
        .word24 titletext
        .byte   0
        .half   FONT_6X12, 0, TEXT_INVERT
hello:  .half   LCD_GV_KPUT, 0, 13
        .word24 hellotext
        .byte   0
        .half   0, 0, 0
box:    .half   LCD_GV_SQUARE, 52, 26, 101, 50, 0, 0xff   ; outline, solid
ellipse:
        .half   LCD_GV_CIRCLE, 76, 38, 20, 8, 0, 0, 0, 0  ; centre, radii
        .half   MODE_REPLACE, 0, 0, 0, 0                  ; flags (the mode), unused
dotted: .half   LCD_GV_LINE, 54, 48, 99, 28, MODE_REPLACE ; dotted pattern
        .byte   0xaa, 0
blink:  .half   LCD_BLINK, 53, 27, 100, 49            ; a region that blinks by reversal
        .byte   0x50, 0
blend:  .half   LCD_BLEND, 0                          ; region 0 (the only one) ends
clock:  .half   LCD_GV_KPUT, 0, 26
        .word24 time
        .byte   0
        .half   0, 0, 0
keylabel:
        .half   LCD_GV_KPUT, 0, 39
        .word24 keytext
        .byte   0
        .half   0, 0, 0
keyname:
        .half   LCD_GV_KPUT, 30, 39
        .word24 0                       ; set to the button's name
        .byte   0
        .half   0, 0, 0
readback:
        .half   LCD_GV_KPUT, 0, 52
        .word24 buffer
        .byte   0
        .half   0, 0, 0
nofile: .half   LCD_GV_KPUT, 0, 52
        .word24 nofiletext
        .byte   0
        .half   0, 0, 0
bye:    .half   LCD_GV_KPUT, 30, 39
        .word24 byetext
        .byte   0
        .half   FONT_6X12, 0, TEXT_INVERT

; Texts in Shift_JIS: a Japanese character is two bytes and two cells wide.
titletext:
        .ascii  " Velmo "
        .byte   0x83, 0x66, 0x83, 0x82  ; デモ (demo)
        .asciz  "      "
hellotext:
        .byte   0x82, 0xb1, 0x82, 0xf1, 0x82, 0xc9, 0x82, 0xbf, 0x82, 0xcd ; こんにちは
        .asciz  " Hello"
keytext:
        .byte   0x83, 0x4c, 0x81, 0x5b  ; キー (key)
        .asciz  ":"
time:   .asciz  "00:00:00"
nofiletext:
        .asciz  "b: unavailable"
byetext:
        .asciz  " Bye! "
; Button names by bit, 6 bytes each: Filer, Menu, El, Enter, Left, Up, Right, Down.
names:  .asciz  "Filer"
        .asciz  "Menu "
        .asciz  "El   "
        .asciz  "Enter"
        .asciz  "Left "
        .asciz  "Up   "
        .asciz  "Right"
        .asciz  "Down "
; The second screen's menu: item records of function, text, submenu mark and disabled.
menuitems:
        .word24 ask
        .byte   0
        .word24 asktext
        .byte   0
        .half   0, 0
        .word24 back
        .byte   0
        .word24 backtext
        .byte   0
        .half   0, 0
menutitle:
        .asciz  "Velmo"
asktext:
        .asciz  "Ask a question"
backtext:
        .asciz  "Back"
question1:
        .asciz  "Do you like"
question2:
        .asciz  "the Taviko?"
path:   .asciz  "b:\\demo.txt"
line:   .ascii  "Saved on b:"
        .equ    linelength, 11
; A rising arpeggio: note number, then level << 4 | length; 0xff 0xff ends it.
tune:   .byte   26, 0x12, 30, 0x12, 33, 0x12, 38, 0x14, MELODY_END, MELODY_END
        .align  4
timer:  .word24 0
        .byte   0
handle: .half   0
result: .word24 readback                ; the block that shows the file's line
        .byte   0
covered:
        .byte   0
regs:   .space  X86_SIZE
