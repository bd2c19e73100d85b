; Busy: a program with something of every kind under way at once, for save states. A blinking
; region, a melody of long notes, a 64 Hz timer (period 5) whose thread counts at 0x9000 and
; draws a dot, a file b:\log.txt kept open and written a byte at a time, a search of b:\*.exf
; between its first and its next entry; 48 rounds of about a slice each, then a wait for a
; button, a last byte and the file closed.

        .include "../../examples/include/taviko.inc"
        .org    0x8000
        .equ    counter, 0x9000
        .equ    rounds, 0x9002

start:  mov     0,d0
        mov     d0,(counter)
        mov     d0,(rounds)
        mov     blink,a0
        jsr     lcd
        mov     9,d1                    ; volume 9, tempo 6 slices a unit
        mov     6,d2
        mov     BIOS_BUZZINIT,d0
        jsr     bios
        mov     tune,a0
        mov     BIOS_MELODY,d0
        jsr     bios
        mov     TIMER_64HZ,d1
        mov     tick,a1
        mov     5,d2
        mov     BIOS_TMSET,d0
        jsr     bios
        mov     DOS_CREATE << 8,d0
        mov     path,d1
        jsr     call
        mov     (regs+X86_AX),d0
        mov     d0,(handle)
        mov     DOS_SETDTA << 8,d0
        mov     dta,d1
        jsr     call
        mov     DOS_FIND_FIRST << 8,d0
        mov     star,d1
        mov     0x10,d2
        jsr     call

round:  mov     DOS_WRITE << 8,d0       ; one byte: the round's number
        mov     rounds,d1
        mov     1,d2
        jsr     withhandle
        mov     (rounds),d0
        and     15,d0
        bne     spin
        mov     DOS_FIND_NEXT << 8,d0   ; every 16th round the next entry
        jsr     call
spin:   mov     2800,d3
wait:   add     -1,d3
        bne     wait
        mov     (rounds),d0
        add     1,d0
        mov     d0,(rounds)
        cmp     48,d0
        bne     round

        mov     BIOS_GETBTN,d0
        jsr     bios
        mov     d1,(rounds)
        mov     DOS_WRITE << 8,d0
        mov     rounds,d1
        mov     1,d2
        jsr     withhandle
        mov     DOS_CLOSE << 8,d0
        jsr     withhandle
        rts

; The timer's function: counts and draws a dot further right each time.
tick:   mov     (counter),d0
        add     1,d0
        mov     d0,(counter)
        and     63,d0
        mov     d0,(dot+2)
        mov     dot,a0
        jsr     lcd
        rts

lcd:    mov     GROUP_LCD,d0
        jmp     rom
bios:   jmp     rom
; RAVuz call with AX = d0, DX = d1, CX = d2, BX = the handle.
withhandle:
        mov     (handle),d3
        mov     d3,(regs+X86_BX)
call:   mov     d0,(regs+X86_AX)
        mov     d2,(regs+X86_CX)
        mov     d1,(regs+X86_DX)
        mov     0,d0
        mov     d0,(regs+X86_DS)
        mov     regs,a0
        mov     GROUP_RAVUZ,d0
; The ROM entry; a2 carries the call and is restored by it.
rom:    add     -4,a3
        mov     a2,(0,a3)
        mov     ROM_ENTRY,a2
        jsr     (a2)
        rts

path:   .asciz  "b:\\log.txt"
star:   .asciz  "b:\\*.exf"
handle: .half   0
regs:   .space  X86_SIZE
dta:    .space  64
blink:  .half   LCD_BLINK, 10, 10, 60, 30
        .byte   0x50, 0
dot:    .half   LCD_GV_PSET, 0, 40
; Notes: number, then level << 4 | length.
tune:   .byte   38, 0x13, 35, 0x15, 31, 0x12, 26, 0x16, 30, 0x14, 33, 0x13, 0xff, 0xff
