/*
 * Produces the XML documents a UPnP media server hands out: a device description built per call
 * from a friendly name and uuid, three fixed service descriptions for the content directory,
 * connection manager and media receiver registrar, and a feature list. The fixed documents are
 * constants returned as views, so they live for the whole program. The device description points
 * at each service through its SCPD file name and derives each service's control and event paths
 * from its id; only the friendly name and uuid vary, and both pass through XmlText before entering
 * the markup.
 */
#include "upnp/descriptions.h"

#include "text/escape.h"
#include "upnp/device_icon.h"

namespace vidoria {

namespace {

// Browse and Search share one argument shape: object or container id, flag or criteria, filter,
// starting index, requested count and sort criteria in; Result, NumberReturned, TotalMatches and
// UpdateID out. Index and Count are declared ui4, an unsigned 32-bit range ending at 4294967295,
// the largest number the browse tests accept. BrowseFlag allows only BrowseMetadata and
// BrowseDirectChildren. Besides the standard actions the document lists X_GetFeatureList, answered
// by FeatureList below, and X_SetBookmark; SystemUpdateID is the only variable marked for events.
constexpr std::string_view kContentDirectory = R"(<?xml version="1.0"?>
<scpd xmlns="urn:schemas-upnp-org:service-1-0">
<specVersion><major>1</major><minor>0</minor></specVersion>
<actionList>
<action><name>Browse</name><argumentList>
<argument><name>ObjectID</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_ObjectID</relatedStateVariable></argument>
<argument><name>BrowseFlag</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_BrowseFlag</relatedStateVariable></argument>
<argument><name>Filter</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_Filter</relatedStateVariable></argument>
<argument><name>StartingIndex</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_Index</relatedStateVariable></argument>
<argument><name>RequestedCount</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable></argument>
<argument><name>SortCriteria</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_SortCriteria</relatedStateVariable></argument>
<argument><name>Result</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_Result</relatedStateVariable></argument>
<argument><name>NumberReturned</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable></argument>
<argument><name>TotalMatches</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable></argument>
<argument><name>UpdateID</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_UpdateID</relatedStateVariable></argument>
</argumentList></action>
<action><name>Search</name><argumentList>
<argument><name>ContainerID</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_ObjectID</relatedStateVariable></argument>
<argument><name>SearchCriteria</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_SearchCriteria</relatedStateVariable></argument>
<argument><name>Filter</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_Filter</relatedStateVariable></argument>
<argument><name>StartingIndex</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_Index</relatedStateVariable></argument>
<argument><name>RequestedCount</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable></argument>
<argument><name>SortCriteria</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_SortCriteria</relatedStateVariable></argument>
<argument><name>Result</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_Result</relatedStateVariable></argument>
<argument><name>NumberReturned</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable></argument>
<argument><name>TotalMatches</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable></argument>
<argument><name>UpdateID</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_UpdateID</relatedStateVariable></argument>
</argumentList></action>
<action><name>X_GetFeatureList</name><argumentList>
<argument><name>FeatureList</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_Featurelist</relatedStateVariable></argument>
</argumentList></action>
<action><name>X_SetBookmark</name><argumentList>
<argument><name>CategoryType</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_CategoryType</relatedStateVariable></argument>
<argument><name>RID</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_RID</relatedStateVariable></argument>
<argument><name>ObjectID</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_ObjectID</relatedStateVariable></argument>
<argument><name>PosSecond</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_PosSec</relatedStateVariable></argument>
</argumentList></action>
<action><name>GetSystemUpdateID</name><argumentList>
<argument><name>Id</name><direction>out</direction><relatedStateVariable>SystemUpdateID</relatedStateVariable></argument>
</argumentList></action>
<action><name>GetSearchCapabilities</name><argumentList>
<argument><name>SearchCaps</name><direction>out</direction><relatedStateVariable>SearchCapabilities</relatedStateVariable></argument>
</argumentList></action>
<action><name>GetSortCapabilities</name><argumentList>
<argument><name>SortCaps</name><direction>out</direction><relatedStateVariable>SortCapabilities</relatedStateVariable></argument>
</argumentList></action>
</actionList>
<serviceStateTable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_ObjectID</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_BrowseFlag</name><dataType>string</dataType><allowedValueList><allowedValue>BrowseMetadata</allowedValue><allowedValue>BrowseDirectChildren</allowedValue></allowedValueList></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_Filter</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_Index</name><dataType>ui4</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_Count</name><dataType>ui4</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_SortCriteria</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_SearchCriteria</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_Featurelist</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_CategoryType</name><dataType>ui4</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_RID</name><dataType>ui4</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_PosSec</name><dataType>ui4</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_Result</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_UpdateID</name><dataType>ui4</dataType></stateVariable>
<stateVariable sendEvents="yes"><name>SystemUpdateID</name><dataType>ui4</dataType></stateVariable>
<stateVariable sendEvents="no"><name>SearchCapabilities</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>SortCapabilities</name><dataType>string</dataType></stateVariable>
</serviceStateTable>
</scpd>
)";

// The connection manager offers its protocol lists, the ids of current connections and the details
// of one connection; the two protocol lists and the connection ids are the variables marked for
// events, and ConnectionID, RcsID and AVTransportID are signed i4 values.
constexpr std::string_view kConnectionManager = R"(<?xml version="1.0"?>
<scpd xmlns="urn:schemas-upnp-org:service-1-0">
<specVersion><major>1</major><minor>0</minor></specVersion>
<actionList>
<action><name>GetProtocolInfo</name><argumentList>
<argument><name>Source</name><direction>out</direction><relatedStateVariable>SourceProtocolInfo</relatedStateVariable></argument>
<argument><name>Sink</name><direction>out</direction><relatedStateVariable>SinkProtocolInfo</relatedStateVariable></argument>
</argumentList></action>
<action><name>GetCurrentConnectionIDs</name><argumentList>
<argument><name>ConnectionIDs</name><direction>out</direction><relatedStateVariable>CurrentConnectionIDs</relatedStateVariable></argument>
</argumentList></action>
<action><name>GetCurrentConnectionInfo</name><argumentList>
<argument><name>ConnectionID</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_ConnectionID</relatedStateVariable></argument>
<argument><name>RcsID</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_RcsID</relatedStateVariable></argument>
<argument><name>AVTransportID</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_AVTransportID</relatedStateVariable></argument>
<argument><name>ProtocolInfo</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_ProtocolInfo</relatedStateVariable></argument>
<argument><name>PeerConnectionManager</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_ConnectionManager</relatedStateVariable></argument>
<argument><name>PeerConnectionID</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_ConnectionID</relatedStateVariable></argument>
<argument><name>Direction</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_Direction</relatedStateVariable></argument>
<argument><name>Status</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_ConnectionStatus</relatedStateVariable></argument>
</argumentList></action>
</actionList>
<serviceStateTable>
<stateVariable sendEvents="yes"><name>SourceProtocolInfo</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="yes"><name>SinkProtocolInfo</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="yes"><name>CurrentConnectionIDs</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_ConnectionStatus</name><dataType>string</dataType><allowedValueList><allowedValue>OK</allowedValue><allowedValue>ContentFormatMismatch</allowedValue><allowedValue>InsufficientBandwidth</allowedValue><allowedValue>UnreliableChannel</allowedValue><allowedValue>Unknown</allowedValue></allowedValueList></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_ConnectionManager</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_Direction</name><dataType>string</dataType><allowedValueList><allowedValue>Input</allowedValue><allowedValue>Output</allowedValue></allowedValueList></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_ProtocolInfo</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_ConnectionID</name><dataType>i4</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_AVTransportID</name><dataType>i4</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_RcsID</name><dataType>i4</dataType></stateVariable>
</serviceStateTable>
</scpd>
)";

// What Windows Media players and Xbox-derived clients ask before they list a server; every device
// is authorised and valid here (the login protects the listing instead).
constexpr std::string_view kRegistrar = R"(<?xml version="1.0"?>
<scpd xmlns="urn:schemas-upnp-org:service-1-0">
<specVersion><major>1</major><minor>0</minor></specVersion>
<actionList>
<action><name>IsAuthorized</name><argumentList>
<argument><name>DeviceID</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_DeviceID</relatedStateVariable></argument>
<argument><name>Result</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_Result</relatedStateVariable></argument>
</argumentList></action>
<action><name>IsValidated</name><argumentList>
<argument><name>DeviceID</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_DeviceID</relatedStateVariable></argument>
<argument><name>Result</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_Result</relatedStateVariable></argument>
</argumentList></action>
<action><name>RegisterDevice</name><argumentList>
<argument><name>RegistrationReqMsg</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_RegistrationReqMsg</relatedStateVariable></argument>
<argument><name>RegistrationRespMsg</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_RegistrationRespMsg</relatedStateVariable></argument>
</argumentList></action>
</actionList>
<serviceStateTable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_DeviceID</name><dataType>string</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_Result</name><dataType>int</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_RegistrationReqMsg</name><dataType>bin.base64</dataType></stateVariable>
<stateVariable sendEvents="no"><name>A_ARG_TYPE_RegistrationRespMsg</name><dataType>bin.base64</dataType></stateVariable>
<stateVariable sendEvents="yes"><name>AuthorizationGrantedUpdateID</name><dataType>ui4</dataType></stateVariable>
<stateVariable sendEvents="yes"><name>AuthorizationDeniedUpdateID</name><dataType>ui4</dataType></stateVariable>
<stateVariable sendEvents="yes"><name>ValidationSucceededUpdateID</name><dataType>ui4</dataType></stateVariable>
<stateVariable sendEvents="yes"><name>ValidationRevokedUpdateID</name><dataType>ui4</dataType></stateVariable>
</serviceStateTable>
</scpd>
)";

}  // namespace

// A fixed document with one feature whose container is "library/all" holding video items; that id
// has to keep matching the tree's container of all videos, the one the browse tests list. The
// adjacent literals join into one with static storage, so the view stays valid for the whole
// program.
std::string_view FeatureList() {
  // Samsung TVs ask where the videos are before they show a server's "Videos" view.
  return R"(<?xml version="1.0" encoding="UTF-8"?>)"
         R"(<Features xmlns="urn:schemas-upnp-org:av:avs" )"
         R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
         R"(xsi:schemaLocation="urn:schemas-upnp-org:av:avs http://www.upnp.org/schemas/av/avs.xsd">)"
         R"(<Feature name="samsung.com_BASICVIEW" version="1">)"
         R"(<container id="library/all" type="object.item.videoItem"/>)"
         R"(</Feature></Features>)";
}

// The host name is joined as given, so "den" gives "Vidoria on den"; escaping happens where the
// name enters the XML.
std::string FriendlyName(std::string_view hostName) {
  return "Vidoria on " + std::string(hostName);
}

// Builds the description afresh on each call by appending to one string: header and device type,
// the name, a fixed model block, the UDN, the icon list, then one service entry each for the
// content directory, connection manager and registrar.
std::string DeviceDescription(std::string_view friendlyName, std::string_view uuid) {
  // The root element declares both the device namespace and the dlna namespace that the X_DLNADOC
  // element below needs.
  std::string xml = R"(<?xml version="1.0"?>
<root xmlns="urn:schemas-upnp-org:device-1-0" xmlns:dlna="urn:schemas-dlna-org:device-1-0">
<specVersion><major>1</major><minor>0</minor></specVersion>
<device>
<deviceType>)";
  xml += kMediaServerType;
  // The friendly name is passed in rather than fixed, so it goes through XmlText, as the uuid does
  // below.
  xml += "</deviceType>\n<friendlyName>" + XmlText(friendlyName) + "</friendlyName>\n";
  // Fixed maker and model fields, the DLNA device class this server declares, and the start of the
  // UDN, whose "uuid:" prefix is written here so callers pass the bare uuid.
  xml += R"(<manufacturer>Vidoria</manufacturer>
<modelName>Vidoria</modelName>
<modelNumber>1.4</modelNumber>
<dlna:X_DLNADOC>DMS-1.50</dlna:X_DLNADOC>
<UDN>uuid:)";
  xml += XmlText(uuid);
  xml += "</UDN>\n<iconList>\n";
  // One square icon per entry of kIconSizes: width and height take the same number, depth 24, PNG,
  // served at "/" plus IconFileName(size); a size of 48 would give width 48 and height 48.
  for (const int size : kIconSizes) {
    const std::string side = std::to_string(size);
    xml += "<icon><mimetype>image/png</mimetype><width>" + side + "</width><height>" + side +
           "</height><depth>24</depth><url>/" + IconFileName(size) + "</url></icon>\n";
  }
  xml += "</iconList>\n<serviceList>\n";
  // Appends one service entry whose id fixes the rest: for "ContentDirectory" with the default
  // domain it writes serviceId urn:upnp-org:serviceId:ContentDirectory, controlURL
  // /ContentDirectory/control and eventSubURL /ContentDirectory/event, while the SCPD path is "/"
  // plus the file name passed in.
  const auto service = [&xml](std::string_view type, std::string_view id, std::string_view file,
                              std::string_view idDomain = "upnp-org") {
    // The id is copied into a std::string so it can be joined with the other parts by operator+.
    const std::string name(id);
    xml += "<service><serviceType>";
    xml += type;
    xml += "</serviceType><serviceId>urn:" + std::string(idDomain) + ":serviceId:" + name +
           "</serviceId><SCPDURL>/";
    xml += file;
    xml += "</SCPDURL><controlURL>/" + name + "/control</controlURL><eventSubURL>/" + name +
           "/event</eventSubURL></service>\n";
  };
  service(kContentDirectoryType, "ContentDirectory", kContentDirectoryFile);
  service(kConnectionManagerType, "ConnectionManager", kConnectionManagerFile);
  // The registrar gets its own id domain instead of upnp-org, so its serviceId starts with urn:
  // and that domain, while its paths still follow the id, /X_MS_MediaReceiverRegistrar/control and
  // /X_MS_MediaReceiverRegistrar/event.
  service(kRegistrarType, "X_MS_MediaReceiverRegistrar", kRegistrarFile, "microsoft.com");
  // Closes the service list, device and root in the reverse order of opening.
  xml += "</serviceList>\n</device>\n</root>\n";
  return xml;
}

// Returns the constant directly; the view refers to static storage and never dangles.
std::string_view ContentDirectoryDescription() {
  return kContentDirectory;
}

// The connection manager's document, returned the same way.
std::string_view ConnectionManagerDescription() {
  return kConnectionManager;
}

// The registrar's document, returned the same way.
std::string_view RegistrarDescription() {
  return kRegistrar;
}

}  // namespace vidoria
