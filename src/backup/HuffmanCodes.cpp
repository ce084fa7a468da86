#include "CoderInternal.h"

#include <stdexcept>

namespace kv::backup::detail {

namespace {
struct Node {
    std::uint64_t weight = 0;
    int parent = -1;
    int child[2] = {-1, -1};
    int symbol = -1;
};

// Picks the two nodes to join next. Nodes are scanned in creation order; the
// replacement rules decide ties, and they decide which of the two becomes the
// first child (bit 0). Changing them changes the file.
void pickPair(const std::vector<Node>& nodes, int& l1, int& l2)
{
    l1 = -1;
    l2 = -1;
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
        if (nodes[i].parent != -1)
            continue;
        if (l1 < 0) {
            l1 = i;
            continue;
        }
        if (l2 < 0) {
            l2 = i;
            continue;
        }
        const std::uint64_t w = nodes[i].weight;
        const std::uint64_t w1 = nodes[l1].weight;
        const std::uint64_t w2 = nodes[l2].weight;
        if (w < w1) {
            if (w < w2 && w1 < w2)
                l2 = i;
            else
                l1 = i;
        } else if (w < w2) {
            l2 = i;
        }
    }
}
} // namespace

CodeBook buildCodeBook(const std::array<std::uint64_t, 256>& counts)
{
    std::vector<Node> nodes;
    nodes.reserve(511);
    for (int v = 0; v < 256; ++v) {
        if (counts[v] != 0) {
            Node leaf;
            leaf.weight = counts[v];
            leaf.symbol = v;
            nodes.push_back(leaf);
        }
    }
    CodeBook book;
    if (nodes.size() < 2)
        return book; // no value, or one value with an empty code

    for (std::size_t parentless = nodes.size(); parentless > 1; --parentless) {
        int l1, l2;
        pickPair(nodes, l1, l2);
        Node joined;
        joined.weight = nodes[l1].weight + nodes[l2].weight;
        joined.child[0] = l1;
        joined.child[1] = l2;
        const int id = static_cast<int>(nodes.size());
        nodes[l1].parent = id;
        nodes[l2].parent = id;
        nodes.push_back(joined);
    }

    // The last node made is the root; hand out codes from it downwards.
    struct Step {
        int node;
        unsigned depth;
        std::uint64_t bits;
    };
    std::vector<Step> stack{{static_cast<int>(nodes.size()) - 1, 0, 0}};
    while (!stack.empty()) {
        const Step s = stack.back();
        stack.pop_back();
        const Node& n = nodes[s.node];
        if (n.symbol >= 0) {
            book.length[n.symbol] = static_cast<std::uint8_t>(s.depth);
            book.bits[n.symbol] = s.bits;
            if (s.depth > book.maxLength)
                book.maxLength = s.depth;
            continue;
        }
        if (s.depth >= 64)
            throw std::logic_error("backup coder: code longer than 64 bits");
        stack.push_back({n.child[0], s.depth + 1, s.bits});
        stack.push_back({n.child[1], s.depth + 1, s.bits | (std::uint64_t{1} << s.depth)});
    }
    return book;
}

} // namespace kv::backup::detail
