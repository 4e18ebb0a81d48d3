<div class="option edit"><label for="{{OPTION_ID:h}}">{{OPTION_TEXT}}</label><input type="text" id="{{OPTION_ID:h}}" size="{{OPTION_SIZE:h}}" placeholder="{{OPTION_HINT:h}}" accesskey="{{OPTION_ACCESSKEY:h}}" onchange="{{OPTION_ACTION:h}}" {{OPTION_DISABLED:h}}>
{{#OPTION_ITEMS}}<a class="edit-item" id="{{OPTION_ITEM_ID:h}}" title="{{OPTION_ITEM_VALUE:h}}" onclick="{{OPTION_ITEM_ACTION:h}}">{{OPTION_ITEM_NAME:h}}{{OPTION_ITEM_DESC}}</a>
{{/OPTION_ITEMS}}</div>
