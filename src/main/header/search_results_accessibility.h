#pragma once

// Accessibility of the search results' painted rows: the results list ("搜索结果") reports its
// rows as its children, each a list item named by its title and described by its kind and period
// as its caption reads, selected while the search field's Down and Up are on it. Pressing one
// opens it, as a click does (Qt's own item views offer only a toggle, which selects).

// Installs the factory once per process; the results panel calls it when it is made.
void installSearchResultsAccessibility();
