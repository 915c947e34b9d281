; Writes, with CRLF line ends, the listing of vector 66h over a machine of
; zeros (no driver, no DOS arena), then exits with 0.
CPU 8086
ORG 100h
  mov ah, 40h
  mov bx, 1
  mov cx, listing_end - listing
  mov dx, listing
  int 21h
  mov ax, 4C00h
  int 21h
listing:
  db "vector 66h: entry 0000:0198 holds 0000:0000", 13, 10
  db "      #  handler    linear  units  total  owner", 13, 10
  db "end: a null link, 0000:0000, ends the chain", 13, 10
  db "arena: none found", 13, 10
  db "total 0, exit status 0", 13, 10
listing_end:
