; A 386 instruction (0Fh opcode).
CPU 386
ORG 100h
  movzx ax, bl
  mov ax, 4C00h
  int 21h
