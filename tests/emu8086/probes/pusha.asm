; A 186 instruction (60h).
CPU 186
ORG 100h
  pusha
  mov ax, 4C00h
  int 21h
