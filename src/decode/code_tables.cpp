// code_tables.cpp -- building the lookup tables of a block.
#include "decode/code_tables.h"

uint8_t symbol_lengths[main_symbols];
uint8_t small_lengths[length_code_symbols];
FarPtr symbol_table;
FarPtr small_table;
TreeNodes code_tree;

bool build_code_table(uint16_t symbol_count, const uint8_t *lengths, uint16_t table_bits, FarPtr table,
                      uint16_t table_size, TreeNodes &nodes, bool trees_only)
{
    // All arithmetic is on 16-bit values and wraps: a complete code sums to 65536.
    uint16_t count[longest_code + 1] = {};
    uint16_t start[longest_code + 2];
    uint16_t weight[longest_code + 1];
    for (uint16_t s = 0; s < symbol_count; ++s)
        if (lengths[s] != 0)
            ++count[lengths[s]];
    start[1] = 0;
    for (uint16_t i = 1; i <= longest_code; ++i)
        start[i + 1] = (uint16_t)(start[i] + (count[i] << (longest_code - i)));
    if (start[longest_code + 1] != 0)
        return false;

    uint16_t shift = (uint16_t)(longest_code - table_bits);
    for (uint16_t i = 1; i <= table_bits; ++i) {
        start[i] = (uint16_t)(start[i] >> shift);
        weight[i] = (uint16_t)(1u << (table_bits - i));
    }
    for (uint16_t i = (uint16_t)(table_bits + 1); i <= longest_code; ++i)
        weight[i] = (uint16_t)(1u << (longest_code - i));

    // Entries from the first long code's prefix up become tree roots.
    uint16_t first_root = (uint16_t)(start[table_bits + 1] >> shift);
    if (first_root != 0)
        far_fill16_within(table, first_root, (uint16_t)((1u << table_bits) - first_root), 0);

    uint16_t next_node = symbol_count;
    uint16_t bit_mask = (uint16_t)(1u << (15 - table_bits));
    for (uint16_t s = 0; s < symbol_count; ++s) {
        uint16_t length = lengths[s];
        if (length == 0)
            continue;
        uint16_t k = start[length];
        uint16_t next = (uint16_t)(k + weight[length]);
        if (length <= table_bits) {
            // next can only pass the table when damaged lengths wrapped start[].
            if ((uint32_t)k + weight[length] > table_size)
                return false;
            if (!trees_only)
                far_fill16_within(table, k, weight[length], s);
        } else {
            // Walk down from the table entry, making nodes where none exist yet.
            uint16_t index = (uint16_t)(k >> shift);
            uint16_t *cell = nullptr;  // null: the cell is table[index]
            for (uint16_t step = (uint16_t)(length - table_bits); step > 0; --step) {
                uint16_t value = cell != nullptr ? *cell : far_get16(table, index);
                if (value == 0) {
                    if (next_node >= tree_nodes)
                        return false;
                    nodes.left[next_node] = 0;
                    nodes.right[next_node] = 0;
                    value = next_node++;
                    if (cell != nullptr)
                        *cell = value;
                    else
                        far_put16(table, index, value);
                }
                cell = (k & bit_mask) != 0 ? &nodes.right[value] : &nodes.left[value];
                k = (uint16_t)(k << 1);
            }
            *cell = s;
        }
        start[length] = next;
    }
    return true;
}
