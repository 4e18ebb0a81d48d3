{{#CLIENT_ROOT_BLOCK}}<h2>{{CLIENT_TITLE}}</h2>
{{#INFO_BLOCK}}{{#INFO_ITEM}}<div class="info" id="{{ID}}" data-guid="{{GUID}}" data-manifest="{{MANIFEST_URI:h}}" data-size="{{ARCHIVE_SIZE}}"><img src="{{PREVIEW_URI:h}}"><span>{{NAME}}</span> <span class="{{DISPLAY_VERSION_STYLE}}">{{DISPLAY_VERSION}}</span> {{TEST_NAME}}</div>
{{/INFO_ITEM}}{{/INFO_BLOCK}}
{{#CLIENT_BLOCK}}{{#CLIENT_ITEM}}<div class="{{TYPE}}" id="{{ID}}" data-guid="{{GUID}}" data-manifest="{{MANIFEST_URI:h}}" data-size="{{ARCHIVE_SIZE}}"><img src="{{PREVIEW_URI:h}}"><span>{{NAME}}</span> <span class="{{DISPLAY_VERSION_STYLE}}">{{DISPLAY_VERSION}}</span> {{TEST_NAME}}</div>
{{/CLIENT_ITEM}}{{/CLIENT_BLOCK}}{{/CLIENT_ROOT_BLOCK}}
