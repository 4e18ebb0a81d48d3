// TSmartSearch, the smart search controller that the tab-bar plug-in object makes with itself and
// frees with its window. It does nothing yet: its pop-up and site lists come with the rest of the
// module. UI thread.
#pragma once

class TSmartSearch {};
