; Files: writes "Hello, drive b:" to b:\hello.txt through the RAVuz file services (group 20),
; reads it back into a buffer at 0x9000 and shows it. Each call takes an x86-style register
; image (AX BX CX DX SI DI DS ES CS CFLAG, 16 bits each) at a0; paths and buffers are far
; addresses DS:DX (segment 0 here).

        .org    0x8000
        .equ    buffer, 0x9000

start:  mov     0x3c00,d0               ; AH 0x3C: create b:\hello.txt
        mov     path,d1
        jsr     call
        mov     (regs),d0               ; AX: the handle
        mov     d0,(handle)

        mov     0x4000,d0               ; AH 0x40: write CX bytes from DS:DX
        mov     text,d1
        mov     length,d2
        jsr     withhandle
        mov     0x3e00,d0               ; AH 0x3E: close
        jsr     withhandle

        mov     0x3d00,d0               ; AH 0x3D, AL 0: open for reading
        mov     path,d1
        jsr     call
        mov     (regs),d0
        mov     d0,(handle)
        mov     0x3f00,d0               ; AH 0x3F: read CX bytes to DS:DX
        mov     buffer,d1
        mov     64,d2
        jsr     withhandle
        mov     (regs),d0               ; AX: bytes read; the text ends there
        mov     buffer,a0
        add     d0,a0
        mov     0,d0
        movb    d0,(0,a0)
        mov     0x3e00,d0
        jsr     withhandle

        mov     show,a0                 ; gv_kput the text read back
        add     -4,a3
        mov     a2,(0,a3)
        mov     0x80200,a2
        mov     22,d0
        jsr     (a2)
        rts

; RAVuz call with AX = d0, DX = d1, CX = d2, BX = the handle.
withhandle:
        mov     (handle),d3
        mov     d3,(regs+2)
; RAVuz call with AX = d0, DX = d1, CX = d2, DS = 0.
call:   mov     d0,(regs)
        mov     d2,(regs+4)
        mov     d1,(regs+6)
        mov     0,d0
        mov     d0,(regs+12)
        mov     regs,a0
        mov     20,d0
        add     -4,a3
        mov     a2,(0,a3)
        mov     0x80200,a2
        jsr     (a2)
        rts

        .equ    length, 15
path:   .asciz  "b:\\hello.txt"
text:   .ascii  "Hello, drive b:"
handle: .half   0
regs:   .space  20
show:   .half   20, 4, 20
        .word24 buffer
        .byte   0
        .half   0, 0, 0
