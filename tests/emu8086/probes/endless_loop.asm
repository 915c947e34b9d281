; Never exits.
CPU 8086
ORG 100h
  jmp $
