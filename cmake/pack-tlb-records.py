#!/usr/bin/env python3
"""Lays out the record types of a widl type library with a given packing.

widl writes record types with natural alignment even where the IDL packs them
(#pragma pack), so IRecordInfo and SAFEARRAYs of records would disagree with the
C layout. This rewrites, in place, each record's field offsets, size and alignment
in the type library's typeinfo table, using the packing given on the command line.

Usage: pack-tlb-records.py <file.tlb> <packing>
"""
import struct
import sys

VT_SIZES = {2: 2, 3: 4, 4: 4, 5: 8, 6: 8, 7: 8, 10: 4, 11: 2, 16: 1, 17: 1, 18: 2, 19: 4,
            20: 8, 21: 8, 22: 4, 23: 4, 25: 4}
VT_POINTERS = {8, 9, 13, 26, 27, 30, 31, 37, 38}  # BSTR, DISPATCH, UNKNOWN, PTR, SAFEARRAY, ...
VT_VARIANT = 12
TKIND_RECORD = 1
HEADER_SIZE = 0x54
TYPEINFO_SIZE = 0x64


def int_at(data, offset):
    return struct.unpack_from('<i', data, offset)[0]


def natural_size(vt, pointer_size):
    if vt in VT_POINTERS:
        return pointer_size
    if vt == VT_VARIANT:
        return 24 if pointer_size == 8 else 16
    if vt in VT_SIZES:
        return VT_SIZES[vt]
    raise SystemExit(f'record field of type VT {vt} is not supported')


def field_vt(data, typedesc_base, datatype):
    if datatype < 0:
        return datatype & 0xfff
    return int_at(data, typedesc_base + datatype) & 0xfff


def pack_record(data, base, typedesc_base, pointer_size, packing):
    memoffset = int_at(data, base + 0x04)
    elements = int_at(data, base + 0x18)
    functions, fields = elements & 0xffff, elements >> 16
    if functions:
        raise SystemExit('record with functions')
    record = memoffset + 4
    offset = 0
    alignment = 1
    for _ in range(fields):
        length = int_at(data, record) & 0xff
        size = natural_size(field_vt(data, typedesc_base, int_at(data, record + 4)), pointer_size)
        field_alignment = min(size, packing)
        offset = (offset + field_alignment - 1) // field_alignment * field_alignment
        struct.pack_into('<i', data, record + 16, offset)
        offset += size
        alignment = max(alignment, field_alignment)
        record += length
    size = (offset + alignment - 1) // alignment * alignment
    typekind = int_at(data, base) & ~(0x1f << 11)
    struct.pack_into('<i', data, base, typekind | (alignment << 11))
    struct.pack_into('<i', data, base + 0x50, size)


def main():
    path, packing = sys.argv[1], int(sys.argv[2])
    data = bytearray(open(path, 'rb').read())
    if data[:4] != b'MSFT':
        raise SystemExit(f'{path}: not a type library')
    varflags = int_at(data, 0x14)
    pointer_size = 8 if (varflags & 0xf) == 3 else 4
    count = int_at(data, 0x20)
    segments = HEADER_SIZE + (4 if varflags & 0x100 else 0) + 4 * count
    typeinfo_table = int_at(data, segments)
    typedesc_table = int_at(data, segments + 16 * 9)
    for i in range(count):
        base = typeinfo_table + i * TYPEINFO_SIZE
        if int_at(data, base) & 0xf == TKIND_RECORD:
            pack_record(data, base, typedesc_table, pointer_size, packing)
    open(path, 'wb').write(data)


if __name__ == '__main__':
    main()
