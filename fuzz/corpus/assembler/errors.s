x:  mov 1<<70,d0
 .byte 99999999999999999999
 .org -1
 .space 0x7fffffff
 mov (d0),d1
 y: .equ y, 1
