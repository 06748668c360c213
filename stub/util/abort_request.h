#pragma once
// The run's one close request. The main window's close sets it; the
// downloader and every long loop of a flow read it. It lives at the bottom
// of the stub so that the downloader can read it without knowing the window.
bool AbortRequested();
void SetAbortRequested(bool requested);
