; FEh /2: no byte CALL exists.
CPU 8086
ORG 100h
  db 0FEh, 0D0h
  mov ax, 4C00h
  int 21h
