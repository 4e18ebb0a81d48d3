// Scripts the core runs in a page to read what the user selected there. Each is one expression
// whose value is a text.
#pragma once

// The addresses of the links the selection takes in, one a line (CR LF), the empty text without
// a selection. A link the selection only touches (it starts at the link's very end, or ends at
// its very start) is not taken, and neither is one whose address is empty. A link without text
// (a picture) counts as soon as the selection reaches into it.
inline constexpr char16_t kSelectedLinksScript[] =
    u"(function(){var s=window.getSelection();if(!s||s.rangeCount==0||s.isCollapsed)return '';"
    u"var r=s.getRangeAt(0),out=[],all=document.querySelectorAll('[href]');"
    u"for(var i=0;i<all.length;i++){var e=all[i];if(!r.intersectsNode(e))continue;"
    u"var c=document.createRange();c.selectNodeContents(e);"
    u"if(r.compareBoundaryPoints(Range.START_TO_START,c)>0)c.setStart(r.startContainer,r.startOffset);"
    u"if(r.compareBoundaryPoints(Range.END_TO_END,c)<0)c.setEnd(r.endContainer,r.endOffset);"
    u"if(e.textContent.length&&!c.toString().length)continue;"
    u"var h=e.getAttribute('href');if(h)out.push(e.href||h);}"
    u"return out.join('\\r\\n');})()";
