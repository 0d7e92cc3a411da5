#pragma once

// Maps the Windows face names that templates use ("宋体", "黑体", ...) to installed CJK
// fonts, so that Chinese text never shows as empty boxes. Call once after the
// application object exists.
void installChineseFontSubstitutes();
