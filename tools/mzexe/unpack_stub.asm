; unpack_stub.asm -- the start of a packed DOS program. It checks for a 386, moves
; itself and the packed image above the place the program will occupy, unpacks the
; program to its load address and starts it as DOS would have: DS = ES = the PSP,
; SS:SP and CS:IP from the program's own header (relative to the load segment).
;
; The packed image (image_packer.cpp writes it, image_model.h has the details): its
; length (a word), its first byte, then the bits of an adaptive binary range coder.
; Each step is a flag (literal or match, by the previous step's kind), then
;   literal  a bit tree of the byte, by the top two bits of the byte before; after a
;            match also by the bits of the byte at the last offset while they agree
;   match    a flag (new offset or the last one); a new one: the length less 1 as a
;            gamma number, the offset less 1 as a five-bit slot (a bit tree, by the
;            length: the value below 4, else twice its top bit's place plus the bit
;            below) and the bits below those two, of even odds (one division); the
;            last one: the length as a gamma number
; A gamma number: k = floor(log2 n) in unary, then the k bits below its top (by k
; and bit). Unpacked, each E8 xx xx 00 00 / FF FF holds its call's absolute target
; (call_filter.h): the last pass makes the operands relative again.
;
; The coder: P(0) in 16 bits, bound = (range >> 16) * p; a 0 keeps [0, bound), a 1
; the rest; p moves 1/32 of the way to 65535 or 0; a byte comes in whenever the
; range is below 2^24. The probabilities (32-bit words) and the variables lie in a
; segment of their own past the copy; DS points there while unpacking (or at the
; tree a literal or a slot is read from), CS:SI at the packed bytes, ES:DI at the
; image.
        bits 16
        cpu 386
        org 0

; The probability area (byte offsets; image_model.h has the same numbers).
image_end       equ 0           ; variables: the image's length
last_offset     equ 4           ; of the last match
IS_MATCH        equ 32          ; + 4 * kind: literal 0, match 1, rep 2
IS_REP          equ 48
MATCH_LENGTH    equ 64
REP_LENGTH      equ 128
GAMMA_ROWS      equ 832         ; rows at 17 * (unary part's end) - 832
OFFSET_SLOT     equ 2368
LITERAL         equ 6464
AREA_BYTES      equ 18752       ; LITERAL + 4 trees of 300h words

start:
        jmp short entry
; Filled in by mzexe, at fixed offsets.
image_paragraphs:  dw 0  ; of the unpacked image: the copy goes this far above the load segment
copy_paragraphs:   dw 0  ; of this stub and the packed image together
packed_start:      dw 0  ; offset of the packed image after the stub
entry_ip:          dw 0  ; the program's entry and stack, relative to the load segment
entry_cs:          dw 0
stack_sp:          dw 0
stack_ss:          dw 0

entry:
        ; 8086 code up to the check (the program's own entry does the same): the
        ; flags' top four bits stick at 1 on an 8086, bits 12-14 at 0 on a 286.
        pushf
        pushf
        pop ax
        and ax, 0x0FFF
        push ax
        popf
        pushf
        pop ax
        and ax, 0xF000
        cmp ax, 0xF000
        je .old
        mov ax, 0x7000
        push ax
        popf
        pushf
        pop ax
        popf
        test ax, 0x7000
        jnz .is_386
.old:
        push cs
        pop ds
        mov dx, needs_386
        mov ah, 0x09
        int 0x21
        mov ax, 0x4C02
        int 0x21

.is_386:
        push es                         ; the PSP, for the program
        mov ax, cs                      ; the load segment (IP was 0)
        mov bx, ax
        add bx, [cs:image_paragraphs]   ; where the copy goes: past the unpacked image
        mov ds, ax
        mov es, bx
        xor si, si
        xor di, di
        mov cx, [cs:copy_paragraphs]
        shl cx, 3
        cld
        rep movsw                       ; no overlap: the packed image is the smaller
        push bx
        push word unpack
        retf                            ; on in the copy

unpack:
        mov bx, cs
        mov ax, [cs:copy_paragraphs]    ; the probabilities: past the copy
        add ax, bx
        mov ds, ax
        mov es, ax
        xor di, di
        mov cx, AREA_BYTES / 4
        mov eax, 0x8000
        rep stosd
        sub bx, [cs:image_paragraphs]
        mov es, bx                      ; ES:DI: the load segment
        xor di, di
        mov si, [cs:packed_start]       ; CS:SI: the packed image
        cs lodsw
        mov [image_end], ax
        push IS_MATCH
        pop fs                          ; FS: the is-match context of the previous kind
        cs movsb                        ; the first byte
        cs lodsd
        mov edx, eax                    ; the code: four bytes, low first
        or ebp, -1                      ; the range

.next:
        cmp di, [image_end]
        jae .unfilter
        mov bx, fs
        call decode_bit
        jc .match

        ; A literal, with DS on its tree (by the top two bits of the byte before).
        movzx ax, byte [es:di-1]
        shr al, 6
        imul ax, ax, 300h * 4 / 16
        add ax, LITERAL / 16
        mov cx, ds
        add ax, cx
        mov cx, 1                       ; the node
        push ds
        push di
        cmp bx, IS_MATCH
        je .plain_tree                  ; after a literal
        mov bx, di
        sub bx, [last_offset]
        movzx di, byte [es:bx]          ; DI: the byte at the offset, shifted up
        add ax, 400h / 16
        mov ds, ax                      ; on the tree's matched part
.matched_bit:
        ; while the bits agree: node + 100h * the offset byte's bit
        add di, di
        mov bx, di
        and bx, 100h
        add bx, cx
        shl bx, 2
        call decode_bit
        adc cx, cx
        mov ax, di
        xor ah, cl
        test ch, ch
        jnz .literal_end
        test ah, 1
        jz .matched_bit
        mov ax, ds
        sub ax, 400h / 16               ; on in the plain part
.plain_tree:
        mov ds, ax
        call decode_tree
.literal_end:
        pop di
        pop ds
        mov al, cl
        stosb
        push IS_MATCH
        pop fs
        jmp .next

.match:
        add bx, IS_REP - IS_MATCH
        call decode_bit
        jc .rep
        mov bx, MATCH_LENGTH
        call decode_gamma               ; the length less 1
        push cx
        dec cx                          ; the slot tree: by the length, 2 to 5 and up
        cmp cx, 3
        jbe .slot
        mov cx, 3
.slot:
        shl cx, 6                       ; DS on the tree: 1024 bytes a length
        mov ax, ds
        add ax, cx
        add ax, OFFSET_SLOT / 16
        push ds
        mov ds, ax
        mov cx, 8                       ; the tree's first node: five bits reach 100h
        call decode_tree
        pop ds
        mov ch, 0                       ; the slot
        cmp cl, 4
        jb .offset                      ; the offset less 1 itself
        mov bx, cx
        and bx, 1
        or bl, 2                        ; the top two bits
        shr cl, 1
        dec cx                          ; the bits below them, of even odds
        call normalize
        shr ebp, cl
        mov eax, edx
        xor edx, edx
        div ebp                         ; EAX: the bits, EDX: the code left
        shl bx, cl
        or ax, bx
        xchg ax, cx
.offset:
        inc cx
        mov [last_offset], cx
        pop cx
        inc cx                          ; the length
        mov ax, IS_MATCH + 4
        jmp short .copy
.rep:
        mov bx, REP_LENGTH
        call decode_gamma               ; the length
        mov ax, IS_MATCH + 8
.copy:
        mov fs, ax
        push si
        mov si, di
        sub si, [last_offset]
        es rep movsb                    ; forward, so that an overlap repeats the pattern
        pop si
        jmp .next

.unfilter:
        ; Each E8 whose next four bytes have a high word of 0000 or FFFF, up to the
        ; image's last five bytes: low word less the offset past the four, high word
        ; flipped on a borrow.
        xor di, di
        mov cx, [image_end]
        sub cx, 4                       ; the places an E8 can be
        jbe .start
        mov al, 0xE8
.scan:
        repne scasb
        jne .start
        mov bx, [es:di+2]
        inc bx
        cmp bx, 1
        ja .scan                        ; the high word is neither 0000 nor FFFF
        lea dx, [di+4]
        mov bx, [es:di]
        sub bx, dx
        mov [es:di], bx
        sbb bx, bx
        xor [es:di+2], bx
        mov di, dx
        sub cx, 4
        ja .scan                        ; (unsigned: no borrow, some left)

.start:
        mov bx, es                      ; the load segment
        pop ax                          ; the PSP
        mov ds, ax
        mov es, ax
        add [cs:stack_ss], bx
        add [cs:entry_cs], bx
        lss sp, [cs:stack_sp]
        jmp far [cs:entry_ip]

; CF = the next bit, in the context at DS:BX. Keeps all but EAX.
decode_bit:
        test ebp, 0xFF000000
        jnz .split
        call normalize
.split:
        mov eax, ebp
        shr eax, 16
        imul eax, [bx]                  ; the bound
        cmp edx, eax
        jae .one
        mov ebp, eax                    ; a 0: the low part
        mov ax, [bx]
        not ax
        shr ax, 5
        add [bx], ax                    ; no carry: CF = 0
        ret
.one:
        sub edx, eax
        sub ebp, eax
        mov ax, [bx]
        shr ax, 5
        sub [bx], ax
        stc
        ret

; Takes bytes in until the range is 2^24 or more. Keeps all but EAX.
normalize:
        test ebp, 0xFF000000
        jnz .done
        shl ebp, 8
        shl edx, 8
        cs lodsb
        mov dl, al
        jmp short normalize
.done:
        ret

; CX = the node, 1 or more, and DS on the tree: the bits down the tree (in the
; contexts at 4 * node) until the node reaches 100h. decode_bit inline: most bits
; are these.
decode_tree:
        imul bx, cx, 4
        test ebp, 0xFF000000
        jnz .split
        call normalize
.split:
        mov eax, ebp
        shr eax, 16
        imul eax, [bx]
        cmp edx, eax
        jae .one
        mov ebp, eax
        mov ax, [bx]
        not ax
        shr ax, 5
        add [bx], ax
        add cx, cx
        test ch, ch
        jz decode_tree
        ret
.one:
        sub edx, eax
        sub ebp, eax
        mov ax, [bx]
        shr ax, 5
        sub [bx], ax
        add cx, cx
        inc cx
        test ch, ch
        jz decode_tree
        ret

; ECX = a gamma number whose unary part's contexts start at BX.
decode_gamma:
        xor ecx, ecx
        inc cx
.unary:
        call decode_bit
        jnc .rows
        add bx, 4
        jmp short .unary
.rows:
        imul bx, bx, 17                 ; past the row of this k's bits
        sub bx, GAMMA_ROWS
; (On: ECX followed by the bits whose contexts lie below BX, down to the 64-aligned
; start of BX's row.)
.bits:
        test bl, 63
        jz .done
        sub bx, 4
        call decode_bit
        adc ecx, ecx
        jmp short .bits
.done:
        ret

needs_386:
        db "This program needs an 80386 or later.", 13, 10, "$"
