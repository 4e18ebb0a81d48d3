// The user agents the Trident pages' requests and scripts go out with. A view on a browser
// thread of its own keeps its text as its thread's entry; views that share the UI thread each
// keep an entry of their own, and the UI thread's requests are answered with the entry of the
// view being served, so that one tab's user agent never goes out with another tab's requests.
// Any thread; one lock.
#pragma once

#include <string>

// `view` is the setting view on the UI thread, null on a browser thread of its own.
void SetThreadUserAgent(const std::u16string& text, const void* view);
// The entry of the view being served when it has one, else the calling thread's; empty when
// there is none.
std::u16string GetThreadUserAgent(const void* servedView);
// A view that ends, or a browser thread whose page's job ended, lets its entry go.
void ForgetThreadUserAgent(const void* view);
