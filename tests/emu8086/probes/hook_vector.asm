; Hooks INT 21h in the vector table.
CPU 8086
ORG 100h
  xor ax, ax
  mov es, ax
  mov [es:84h], ax
  mov ax, 4C00h
  int 21h
