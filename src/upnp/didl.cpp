/*
 * Builds the DIDL-Lite XML of a Browse or Search result by appending escaped elements to one
 * string. The constructor opens the root element and declares its namespaces, AddContainer and
 * AddItem add one object each, and Finish closes the root and hands over the text. For each item
 * the writer can add a cover, Samsung's caption and bookmark extensions, a res element whose
 * attributes come from the media facts cache, and a second res for subtitles.
 */
#include "upnp/didl.h"

#include <cstdint>
#include <cstdio>

#include "text/escape.h"
#include "web/dlna_features.h"

namespace vidoria {

// Hours are neither padded nor capped, and the rest are fixed width: 3723004 ms gives 1:02:03.004.
std::string DidlDuration(uint64_t milliseconds) {
  char text[40];
  std::snprintf(text, sizeof text, "%llu:%02u:%02u.%03u",
                static_cast<unsigned long long>(milliseconds / 3600000),
                static_cast<unsigned>(milliseconds / 60000 % 60),
                static_cast<unsigned>(milliseconds / 1000 % 60),
                static_cast<unsigned>(milliseconds % 1000));
  return text;
}

DidlWriter::DidlWriter(std::string mediaBase, MediaFactsCache* facts, const Bookmarks* bookmarks)
    : mediaBase_(std::move(mediaBase)), facts_(facts), bookmarks_(bookmarks) {
  // The root opens here so that its namespace prefixes cover every object added later; Finish
  // writes the only closing tag.
  out_ =
      "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\" "
      "xmlns:dlna=\"urn:schemas-dlna-org:metadata-1-0/\" xmlns:sec=\"http://www.sec.co.kr/\">";
}

void DidlWriter::AddContainer(const MediaContainer& container) {
  // Every container is read-only and not searchable; every text value goes through XmlText, since
  // titles can hold & and <.
  out_ += "<container id=\"" + XmlText(container.id) + "\" parentID=\"" +
          XmlText(container.parentId) + "\" restricted=\"1\" searchable=\"0\" childCount=\"" +
          std::to_string(container.ChildCount()) + "\"><dc:title>" + XmlText(container.title) +
          "</dc:title><upnp:class>object.container.storageFolder</upnp:class></container>";
}

void DidlWriter::AddItem(const MediaContainer& container, size_t index) {
  // at() throws on an index past the container's items instead of reading past the end.
  const MediaItem& item = container.items.at(index);
  out_ += "<item id=\"" + XmlText(MediaTree::ItemId(container, index)) + "\" parentID=\"" +
          XmlText(container.id) + "\" restricted=\"1\"><dc:title>" + XmlText(item.title) +
          "</dc:title><upnp:class>object.item.videoItem</upnp:class>";
  // Every cover the picture lookup finds is a JPEG file.
  if (!item.coverHref.empty()) {
    out_ += "<upnp:albumArtURI dlna:profileID=\"JPEG_TN\">" + XmlText(mediaBase_ + item.coverHref) +
            "</upnp:albumArtURI>";
  }
  // Samsung's TVs find subtitles here; others take the second res below.
  if (!item.subtitlesHref.empty()) {
    out_ += "<sec:CaptionInfoEx sec:type=\"srt\">" + XmlText(mediaBase_ + item.subtitlesHref) +
            "</sec:CaptionInfoEx>";
  }
  // A stored position of 0 writes no element; the test relies on this to treat a video watched to
  // the end as having no bookmark.
  if (const uint32_t mark = bookmarks_ && !item.path.empty() ? bookmarks_->Get(item.path) : 0) {
    out_ += "<sec:dcmInfo>BM=" + std::to_string(mark) + "</sec:dcmInfo>";
  }
  // Facts are looked up only for items with a path; otherwise the pointer is null, and the
  // protocolInfo and attributes fall back to what is known without them.
  const MediaFactsCache::Facts facts =
      facts_ && !item.path.empty() ? facts_->Read(item.path) : nullptr;
  out_ += "<res protocolInfo=\"" + XmlText(VideoProtocolInfo(facts.get())) + '"';
  // A negative size means the file could not be measured, so no size attribute is written.
  if (item.size >= 0) out_ += " size=\"" + std::to_string(item.size) + "\"";
  if (facts) {
    // The bit rate is derived from the duration, so both attributes appear only when the duration
    // is positive.
    if (facts->durationMs > 0) {
      out_ += " duration=\"" + DidlDuration(facts->durationMs) + "\"";
      out_ += " bitrate=\"" + std::to_string(facts->BytesPerSecond()) + "\"";
    }
    if (facts->width > 0 && facts->height > 0) {
      out_ += " resolution=\"" + std::to_string(facts->width) + "x" +
              std::to_string(facts->height) + "\"";
    }
    if (facts->channels > 0) out_ += " nrAudioChannels=\"" + std::to_string(facts->channels) + "\"";
    if (facts->sampleRate > 0) {
      out_ += " sampleFrequency=\"" + std::to_string(facts->sampleRate) + "\"";
    }
  }
  // The res text is the web server's URL of the video. The href comes already percent-encoded, as
  // in "/Tom%20%26%20Jerry%20%3C1%3E.mp4".
  out_ += ">" + XmlText(mediaBase_ + item.videoHref) + "</res>";
  if (!item.subtitlesHref.empty()) {
    out_ += "<res protocolInfo=\"http-get:*:text/srt:*\">" +
            XmlText(mediaBase_ + item.subtitlesHref) + "</res>";
  }
  out_ += "</item>";
}

std::string DidlWriter::Finish() {
  out_ += "</DIDL-Lite>";
  // Moves the text out, so a second call or any later Add works on an empty string.
  return std::move(out_);
}

}  // namespace vidoria
