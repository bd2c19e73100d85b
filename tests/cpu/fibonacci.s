; Fills a table with Fibonacci numbers, adds up the squares of 1..100
; through a subroutine, and returns. Results:
;   fib_table  the first 24 Fibonacci numbers, 24-bit words in 4-byte slots
;   d0         sum of the squares of 1..100 (338350 = 0x0529AE)
;   d1         the 24th Fibonacci number (46368 = 0x00B520)

        .equ    count, 24
        .equ    fib_table, 0x9000       ; work area in device RAM, not part of the image

        .org    0x8000

start:
        ; Fibonacci: a0 walks the table, d0 and d1 are the last two numbers.
        mov     fib_table,a0
        sub     d0,d0
        mov     1,d1
        mov     count,d2
fib:    movx    d1,(0,a0)
        mov     d1,d3
        add     d0,d1
        mov     d3,d0
        add     4,a0
        add     -1,d2
        bne     fib
        movx    (-4,a0),d1              ; the last one stored

        ; Sum of squares, one call per term.
        sub     d0,d0
        mov     100,d2
sum:    jsr     square
        add     d3,d0
        add     -1,d2
        bne     sum
        rts

; d3 = d2 * d2 (16 x 16 bits)
square:
        mov     d2,d3
        mulu    d2,d3
        rts
