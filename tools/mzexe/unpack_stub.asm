; unpack_stub.asm -- the start of a packed DOS program. It moves itself and the
; packed image above the place the program will occupy, unpacks the program to its
; load address and starts it as DOS would have: DS = ES = the PSP, SS:SP and CS:IP
; from the program's own header (relative to the load segment).
;
; 8086 code only: the program checks the processor itself once it runs.
;
; The packed image is a bit stream interleaved with bytes (image_packer.cpp writes
; it): bits are read from a byte when the previous one is used up, most significant
; first; the other bytes are taken where they stand.
;   0            a literal: the next byte
;   1 n l        a match: n (gamma) is 1 for the last offset, else the offset's high
;                byte plus 2 (257 ends the image) followed by its low byte (the offset
;                less 1); l (gamma) is the length less 1
; A gamma code of n: for each bit of n below its highest, a 0 and the bit; then a 1.
        bits 16
        org 0

start:
        jmp short entry
; Filled in by mzexe, at fixed offsets.
image_paragraphs:  dw 0  ; of the unpacked image: the copy goes this far above the load segment
copy_bytes:        dw 0  ; of this stub and the packed image together
packed_start:      dw 0  ; offset of the packed image after the stub
entry_ip:          dw 0  ; the program's entry and stack, relative to the load segment
entry_cs:          dw 0
stack_sp:          dw 0
stack_ss:          dw 0

entry:
        push es                         ; the PSP, for the program
        mov ax, cs                      ; the load segment (IP was 0)
        mov bx, ax
        add bx, [cs:image_paragraphs]   ; where the copy goes: past the unpacked image
        mov ds, ax
        mov es, bx
        xor si, si
        xor di, di
        mov cx, [cs:copy_bytes]
        cld
        rep movsb                       ; no overlap: the packed image is the smaller
        push bx
        mov ax, unpack
        push ax
        retf                            ; on in the copy

unpack:
        mov ax, cs
        mov ds, ax
        mov si, [packed_start]          ; DS:SI: the packed image in the copy
        sub ax, [image_paragraphs]
        mov es, ax                      ; ES:DI: the load segment
        xor di, di
        mov dl, 0x80                    ; no bits held: the next getbit loads a byte
.next:
        call getbit
        jc .match
        movsb                           ; a literal
        jmp short .next
.match:
        call gamma
        dec cx
        jz .copy                        ; 1: the last offset (in BP)
        dec cx
        cmp cx, 255
        je .done                        ; 257: the end
        mov bh, cl
        lodsb
        mov bl, al
        inc bx
        mov bp, bx                      ; the offset
.copy:
        call gamma
        inc cx                          ; the length
        push si
        push ds
        mov si, di
        sub si, bp
        push es
        pop ds
        rep movsb                       ; forward, so that an overlap repeats the pattern
        pop ds
        pop si
        jmp short .next

.done:
        mov bx, es                      ; the load segment
        pop ax                          ; the PSP
        mov ds, ax
        mov es, ax
        mov ax, bx
        add ax, [cs:stack_ss]
        mov cx, [cs:stack_sp]
        add bx, [cs:entry_cs]
        mov dx, [cs:entry_ip]
        cli
        mov ss, ax
        mov sp, cx
        sti
        push bx
        push dx
        retf

; CF = the next bit.
getbit:
        add dl, dl
        jnz .held
        mov dl, [si]
        inc si
        adc dl, dl                      ; the carry (1) marks the byte's end
.held:
        ret

; CX = the next gamma code.
gamma:
        mov cx, 1
.more:
        call getbit
        jc .end
        call getbit
        adc cx, cx
        jmp short .more
.end:
        ret
