// What the Trident module watches of the dialogs that the WebBrowser control opens on the
// threads of its pages. Any thread.
#pragma once

// True while a file-download dialog of the control ("#32770", titled as a download or as one
// that has ended) is open in this process; dialogs of other processes never count.
bool IsIeDownloadDialogOpen();
