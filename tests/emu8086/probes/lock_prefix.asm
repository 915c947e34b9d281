; A LOCK prefix, which a 286 or later refuses on most instructions.
CPU 8086
ORG 100h
  lock inc word [8000h]
  mov ax, 4C00h
  int 21h
