// The records the page's scripts read: the one contract between the page
// writer and engine/resources/page/*.js. Field names are one letter each
// because a record is written once per image: at a million images every
// byte of a record is a megabyte of page to read and parse.
//
// manifest: one record per image, in list order, written by the gallery
// section in the paged layout (unpaged-manifest.js builds the same records,
// without p, from the static thumbnails). Read by the paging, viewer,
// search and place scripts.
//   s  string  the picture's address from the page's folder: the image base
//              followed by the web path (every name encoded to reach its
//              file); also the path the address keeps for the viewer (o where a
//              record has it). With
//              copies, a picture browsers cannot show has its viewer copy
//              here instead (a path inside the page's _files folder)
//   o  string  only where s is a viewer copy: the picture's own address,
//              which the reader's place names and the grid falls back to
//   g  string  only with copies: the thumbnail the grid loads, a path inside
//              the page's _files folder; absent, the grid loads s
//   x  string  only with g and a denser copy of it: the slot's srcset, g for
//              up to 2 device pixels per CSS pixel and the denser copy for
//              more, addresses with spaces and commas percent-encoded
//   a  string  display name: the file name without its extension, as the
//              reader sees it (caption, alt text, search text)
//   i  number  0-based position in the image list
//   p  number  1-based page that shows the picture
//   v  number  only for a video: its length in whole seconds, -1 when not
//              known (the page then takes it from the browser). Its presence
//              is what makes the record a video: the grid shows a frame and
//              the length, the viewer a player. With copies, g is the
//              video's poster frame; without, the browser draws one
//
// The static thumbnails of the unpaged layout hold the same facts: a video
// is a span of class "thumb thumb-video" whose src attribute is the video's
// address (as an img's is the picture's), with its poster in data-poster and
// its known length in data-length; unpaged-manifest-videos.js reads them.
//
// tableManifest: one record per image, in list order, written by the
// information section in the paged layout. Read by the paging script,
// which fills the file table's row slots with it.
//   i  number  0-based position in the image list (the row shows i + 1)
//   n  string  file name with its extension
//   r  string  the folder relative to the source folder, trimmed of its
//              separators; the copy-path script joins it to the source folder
//   t  string  the folder's full path (the folder cell's tooltip)
//   d  string  the folder part as shown, with its last separator; empty for
//              the source folder itself, which shows its own label instead
//   p  number  1-based page that shows the row
//
// String fields are script strings between single quotes, escaped by
// EscapeScriptInto; numbers are decimal integers. Each record is one line.
#pragma once

#include <string_view>

namespace page_records {

// manifest.push({s:'...',a:'...',i:0,p:1}); with copies
// {s:'...',o:'...',g:'...',x:'... 2x, ... 3x',...} and for a video
// {...,p:1,v:3}
inline constexpr std::string_view kImageOpen = "manifest.push({s:'";
inline constexpr std::string_view kImageOriginal = "',o:'";
inline constexpr std::string_view kImageThumbnail = "',g:'";
inline constexpr std::string_view kImageSourceSet = "',x:'";
inline constexpr std::string_view kImageName = "',a:'";
inline constexpr std::string_view kImagePosition = "',i:";
inline constexpr std::string_view kImagePage = ",p:";
inline constexpr std::string_view kImageLength = ",v:";
inline constexpr std::string_view kImageClose = "});";

// tableManifest.push({i:0,n:'...',r:'...',t:'...',d:'...',p:1});
inline constexpr std::string_view kRowOpen = "tableManifest.push({i:";
inline constexpr std::string_view kRowFileName = ",n:'";
inline constexpr std::string_view kRowTrimmedFolder = "',r:'";
inline constexpr std::string_view kRowFullFolder = "',t:'";
inline constexpr std::string_view kRowShownFolder = "',d:'";
inline constexpr std::string_view kRowPage = "',p:";
inline constexpr std::string_view kRowClose = "});";

}  // namespace page_records
