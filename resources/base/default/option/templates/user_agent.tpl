<div class="option user-agent" id="UserAgent-{{RENDERER_NAME_IN_PROPERTY_KEY:h}}"><select id="UserAgent-{{RENDERER_NAME_IN_PROPERTY_KEY:h}}-list">
{{#USER_AGENTS}}<option value="{{USER_AGENT_ID:h}}" title="{{USER_AGENT_BODY:h}}" data-customable="{{USER_AGENT_CUSTOMABLE:h}}">{{USER_AGENT_NAME:h}}</option>
{{/USER_AGENTS}}</select><input type="text" id="UserAgent-{{RENDERER_NAME_IN_PROPERTY_KEY:h}}-custom" placeholder="{{DEFAULT_USER_AGENT:h}}"></div>
