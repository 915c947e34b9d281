; Divides by zero.
CPU 8086
ORG 100h
  xor bl, bl
  div bl
  mov ax, 4C00h
  int 21h
