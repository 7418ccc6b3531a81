// The board page served at "/": one self-contained HTML file (inline CSS and
// script, no external assets), kept as server/board.html.
#pragma once

namespace server {

const char* boardPageHtml();

}  // namespace server
