; Files: writes "Hello, drive b:" to b:\hello.txt through the RAVuz file services (group 20),
; reads it back into a buffer at 0x9000 and shows it. Each call takes an x86-style register
; image (AX BX CX DX SI DI DS ES CS CFLAG, 16 bits each) at a0; paths and buffers are far
; addresses DS:DX (segment 0 here).

        .include "include/taviko.inc"
        .org    0x8000
        .equ    buffer, 0x9000

start:  mov     DOS_CREATE << 8,d0      ; create b:\hello.txt
        mov     path,d1
        jsr     call
        mov     (regs+X86_AX),d0        ; the handle
        mov     d0,(handle)

        mov     DOS_WRITE << 8,d0       ; CX bytes from DS:DX
        mov     text,d1
        mov     length,d2
        jsr     withhandle
        mov     DOS_CLOSE << 8,d0
        jsr     withhandle

        mov     DOS_OPEN << 8 | OPEN_READ,d0
        mov     path,d1
        jsr     call
        mov     (regs+X86_AX),d0
        mov     d0,(handle)
        mov     DOS_READ << 8,d0        ; CX bytes to DS:DX
        mov     buffer,d1
        mov     64,d2
        jsr     withhandle
        mov     (regs+X86_AX),d0        ; bytes read; the text ends there
        mov     buffer,a0
        add     d0,a0
        mov     0,d0
        movb    d0,(0,a0)
        mov     DOS_CLOSE << 8,d0
        jsr     withhandle

        mov     show,a0                 ; gv_kput the text read back
        add     -4,a3
        mov     a2,(0,a3)
        mov     ROM_ENTRY,a2
        mov     GROUP_LCD,d0
        jsr     (a2)
        rts

; RAVuz call with AX = d0, DX = d1, CX = d2, BX = the handle.
withhandle:
        mov     (handle),d3
        mov     d3,(regs+X86_BX)
; RAVuz call with AX = d0, DX = d1, CX = d2, DS = 0.
call:   mov     d0,(regs+X86_AX)
        mov     d2,(regs+X86_CX)
        mov     d1,(regs+X86_DX)
        mov     0,d0
        mov     d0,(regs+X86_DS)
        mov     regs,a0
        mov     GROUP_RAVUZ,d0
        add     -4,a3
        mov     a2,(0,a3)
        mov     ROM_ENTRY,a2
        jsr     (a2)
        rts

        .equ    length, 15
path:   .asciz  "b:\\hello.txt"
text:   .ascii  "Hello, drive b:"
handle: .half   0
regs:   .space  X86_SIZE
show:   .half   LCD_GV_KPUT, 4, 20
        .word24 buffer
        .byte   0
        .half   0, 0, 0
