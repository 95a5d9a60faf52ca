#pragma once

#include <string>
#include <string_view>

#include "links/link_table.h"
#include "links/read_item.h"

namespace pelmorand {

// Which stages read a list: a text list runs the text stage and then the HTML stage on what it
// left unread, an HTML list only the HTML stage, the default list only the text stage.
struct ListStages {
    bool text = false;
    bool html = false;
};

// Text stage: stores the items, as read (a link is kept up to 64 KiB), at links[n + 1], links[n +
// 2], … up to the end of the file, the first item shorter than 5 characters (consumed and dropped)
// or link 100. Returns the new count.
int read_text_links(ItemReader& reader, LinkTable& links, int n);

// HTML stage: joins the lines left in `reader` into one text (ItemReader::append_lines_joined:
// commas and quotes kept, line ends and the blanks around them left out) and takes the URL of
// each `href="http://` in it (matched in any case): every character up to its closing quote,
// lower-cased and cut to 99 characters, stored from links[n + 1] on. Stops at link 100; a table
// that is already full gets nothing more. Returns the new count.
int read_html_links(ItemReader& reader, LinkTable& links, int n);

// Both stages over the items of `reader`, as `stages` selects; returns the number of links
// stored. Entries above that number keep what they held. Reading stops when the stages are done:
// at the text stage's 100th link or first short item when no HTML stage follows, at link 100.
int read_link_list(ItemReader& reader, ListStages stages, LinkTable& links);

// The same over a whole file in memory.
int parse_link_list(std::string_view bytes, ListStages stages, LinkTable& links);

// ASCII letters lower-cased; other bytes (a UTF-8 sequence, say) stay as they are.
std::string ascii_lower(std::string_view text);

}  // namespace pelmorand
