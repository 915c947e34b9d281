; Ends at once with status 42.
CPU 8086
ORG 100h
  mov ax, 4C2Ah
  int 21h
