; Reads a port.
CPU 8086
ORG 100h
  in al, 60h
  mov ax, 4C00h
  int 21h
