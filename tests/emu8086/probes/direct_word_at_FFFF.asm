; A word read from the direct address FFFFh.
CPU 8086
ORG 100h
  mov ax, [0FFFFh]
  mov ax, 4C00h
  int 21h
